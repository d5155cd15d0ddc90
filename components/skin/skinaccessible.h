#pragma once

namespace components {

class SkinView;

// Screen readers see a skin view as a group of push buttons, one per button
// of its form, named by their titles, pressed as a click would press them.
void installSkinAccessibility();
// The focus ring moved to another button.
void announceFocus(SkinView &view);
// An object was shown or hidden: buttons may have become usable or not.
void announceStates(SkinView &view);

} // namespace components
