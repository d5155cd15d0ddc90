/*
 * Keeps one loaded skin file and a list of the forms it has applied to windows, at most one form
 * per window. ApplySkin turns a named form of the file into a SkinForm drawn over the window. The
 * click handler lives in a shared slot that every form holds, so setOnClick also reaches forms
 * applied earlier, while titles are copied into a form only when it is applied. find drops the
 * entries of destroyed windows and detached forms before it searches.
 */
#include "components/skin/skinengine.h"
#include "components/skin/skinform.h"

#include <algorithm>

namespace components {

// The slot starts holding an empty function; SkinForm::click does nothing until a handler is set.
TSkin::TSkin() : onClick_(std::make_shared<ClickHandler>()) {}

TSkin::~TSkin()
{
    // Detaching removes each form's view from its window when the engine goes away.
    for (Applied &applied : applied_)
        applied.form->detach();
}

void TSkin::LoadSkin(const QString &fileName)
{
    // A file that fails to load clears skin_, so later ApplySkin calls apply nothing.
    skin_ = SkinFile::load(fileName);
}

void TSkin::ApplySkin(QWidget *window, const QString &formName)
{
    // Any earlier form on the window is removed first. A failed apply therefore leaves the window
    // with no form.
    RemoveSkin(window);
    if (!window || !skin_)
        return;
    const std::optional<FormDocument> document = skin_->form(formName);
    if (!document)
        return;
    if (auto form = SkinForm::apply(window, *document, onClick_, titles_))
        applied_.push_back({window, std::move(form)});
}

void TSkin::RemoveSkin(QWidget *window)
{
    const auto applied = find(window);
    if (applied == applied_.end())
        return;
    applied->form->detach();
    applied_.erase(applied);
}

std::shared_ptr<ISkinWindowObject> TSkin::GetSkinObject(QWidget *window)
{
    const auto applied = find(window);
    return applied == applied_.end() ? nullptr : applied->form;
}

void TSkin::setOnClick(ClickHandler handler)
{
    *onClick_ = std::move(handler);
}

void TSkin::setObjectTitles(const QHash<QString, QString> &titles)
{
    titles_ = titles;
}

std::vector<TSkin::Applied>::iterator TSkin::find(QWidget *window)
{
    // Forms of windows that have since been destroyed are dropped on the way.
    applied_.erase(std::remove_if(applied_.begin(), applied_.end(),
                                  [](const Applied &a) { return !a.window || !a.form->attached(); }),
                   applied_.end());
    return std::find_if(applied_.begin(), applied_.end(),
                        [window](const Applied &a) { return a.window == window; });
}

std::unique_ptr<ISkin> createSkinEngine()
{
    return std::make_unique<TSkin>();
}

} // namespace components
