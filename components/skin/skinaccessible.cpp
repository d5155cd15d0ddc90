/*
 * Presents a SkinView to Qt accessibility as a group whose children are push buttons, one for each
 * entry of the form's buttons() list, in that order. The factory, installed once, makes a
 * SkinViewAccessible for any SkinView. That group creates a SkinButtonAccessible for a part on
 * first request, registers it, caches its id, and unregisters it when the group is destroyed. A
 * button interface holds a guarded pointer to the view and a part index, so it turns invalid once
 * the view is deleted or its form detached. announceFocus and announceStates send events only
 * while an accessibility client is active.
 */
#include "components/skin/skinaccessible.h"
#include "components/skin/skinform.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QTimer>
#include <map>

namespace components {
namespace {

// One button of a skin view's form.
class SkinButtonAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    SkinButtonAccessible(SkinView *view, size_t part) : view_(view), part_(part) {}

    // Every other query checks this first. The view pointer goes null when the view is deleted,
    // and attached() goes false as soon as the form is detached.
    bool isValid() const override { return view_ && view_->form().attached(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(view_); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::Button; }

    QString text(QAccessible::Text t) const override
    {
        // Only the Name text is given, taken from the form's title for the part; descriptions and
        // the other texts stay empty.
        return isValid() && t == QAccessible::Name ? view_->form().title(part_) : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        if (!isValid())
            return {};
        // The view is kept covering the whole window, so window bounds are view coordinates.
        // mapToGlobal turns them into the screen coordinates that accessibility clients expect.
        const QRect area = view_->form().windowBounds(part_).toAlignedRect();
        return QRect(view_->mapToGlobal(area.topLeft()), area.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const SkinForm &form = view_->form();
        s.focusable = true;
        // A button counts as focused only while the view holds keyboard focus and its focus ring
        // sits on this part.
        s.focused = view_->hasFocus() && view_->ringed() == int(part_);
        s.invisible = !form.shown(part_) || !view_->isVisible();
        // Under a shown overlay a click reaches the overlay, not the button.
        s.disabled = !form.acts(part_);
        return s;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The press action is the only extra interface offered; any other type gets null.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    void doAction(const QString &name) override
    {
        if (name != pressAction() || !isValid())
            return;
        // Later, as a click would come: the command may open a dialog, and the
        // screen reader's call must not wait for it to close.
        QTimer::singleShot(0, view_, [view = view_, part = part_] {
            // The view and form are checked again when the timer fires, because either may have
            // gone between the request and the call.
            if (view && view->form().attached()) {
                // A strong reference keeps the form alive through press(), even if the click
                // handler removes the form from its window.
                const std::shared_ptr<SkinForm> form = view->form().shared_from_this();
                form->press(part);
            }
        });
    }

private:
    QPointer<SkinView> view_;
    size_t part_;
};

// The skin view: its children are the form's buttons, in reading order.
class SkinViewAccessible : public QAccessibleWidget {
public:
    explicit SkinViewAccessible(SkinView *view) : QAccessibleWidget(view, QAccessible::Grouping) {}

    ~SkinViewAccessible() override
    {
        // Each child interface was registered in buttonInterface, so each is unregistered and
        // deleted here along with the group.
        for (const auto &[part, id] : children_)
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return int(view()->form().buttons().size()); }

    QAccessibleInterface *child(int index) const override
    {
        const std::vector<size_t> &buttons = view()->form().buttons();
        if (index < 0 || index >= int(buttons.size()))
            return nullptr;
        return buttonInterface(buttons[size_t(index)]);
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Only interfaces already handed out are in children_, so a child never created is
        // reported as not found (-1).
        const std::vector<size_t> &buttons = view()->form().buttons();
        for (size_t i = 0; i < buttons.size(); ++i) {
            const auto known = children_.find(buttons[i]);
            if (known != children_.end() && QAccessible::accessibleInterface(known->second) == child)
                return int(i);
        }
        return -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        // Qt passes screen coordinates; they are mapped into the view, and buttonAt gives the
        // topmost shown button there, or -1.
        const int part = view()->form().buttonAt(view()->mapFromGlobal(QPoint(x, y)));
        return part < 0 ? nullptr : buttonInterface(size_t(part));
    }

    QAccessibleInterface *focusChild() const override
    {
        const int part = view()->ringed();
        return view()->hasFocus() && part >= 0 ? buttonInterface(size_t(part)) : nullptr;
    }

    // One interface per part: the first request creates and registers it, and later requests
    // return the same one through the cached id. The map is mutable because Qt's query methods are
    // const.
    QAccessibleInterface *buttonInterface(size_t part) const
    {
        const auto known = children_.find(part);
        if (known != children_.end())
            return QAccessible::accessibleInterface(known->second);
        auto *button = new SkinButtonAccessible(view(), part);
        children_[part] = QAccessible::registerAccessibleInterface(button);
        return button;
    }

private:
    SkinView *view() const { return static_cast<SkinView *>(widget()); }

    mutable std::map<size_t, QAccessible::Id> children_;
};

QAccessibleInterface *skinFactory(const QString &, QObject *object)
{
    // Any other object gets null, so Qt goes on to its other factories.
    if (auto *view = dynamic_cast<SkinView *>(object))
        return new SkinViewAccessible(view);
    return nullptr;
}

// The view's interface, while a screen reader listens.
SkinViewAccessible *accessibleOf(SkinView &view)
{
    // Without an active client, no interfaces are created and no events are built.
    if (!QAccessible::isActive())
        return nullptr;
    return dynamic_cast<SkinViewAccessible *>(QAccessible::queryAccessibleInterface(&view));
}

} // namespace

void installSkinAccessibility()
{
    // A function-local static runs its initializer only once, so every SkinView constructor can
    // call this and the factory is still installed a single time.
    static const bool installed = [] {
        QAccessible::installFactory(skinFactory);
        return true;
    }();
    (void)installed;
}

void announceFocus(SkinView &view)
{
    SkinViewAccessible *group = accessibleOf(view);
    if (!group || view.ringed() < 0)
        return;
    QAccessibleEvent focus(group->buttonInterface(size_t(view.ringed())), QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

void announceStates(SkinView &view)
{
    SkinViewAccessible *group = accessibleOf(view);
    if (!group)
        return;
    // Only the disabled and invisible flags are reported as changed. They go to every button,
    // because showing or hiding one object can cover or uncover others.
    QAccessible::State changed;
    changed.disabled = true;
    changed.invisible = true;
    for (const size_t part : view.form().buttons()) {
        QAccessibleStateChangeEvent event(group->buttonInterface(part), changed);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace components
