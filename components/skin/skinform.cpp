/*
 * Draws one skin form over a window and turns input on it into clicks. SkinForm loads the form's
 * SVG into its renderer and keeps, for each part, its bounds in document coordinates, its title
 * and, for named parts, a SkinObject handle. documentToWindow stretches the viewBox over the view,
 * so bounds, hit tests and painting follow the window's size. SkinView is a child widget covering
 * the window that paints the parts, clicks the topmost visible object on a left-button release,
 * drags the window when the pointer moves, and rings titled buttons for the keyboard. The view and
 * the engine each hold the form; detach schedules the view's deletion.
 */
#include "components/skin/skinform.h"
#include "components/skin/skinaccessible.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWindow>
#include <algorithm>

namespace components {
namespace {

// Handles hold the form only weakly, so a handle kept after its form is gone does nothing.
class SkinObject : public ISkinObject {
public:
    SkinObject(std::weak_ptr<SkinForm> form, size_t part, QString name)
        : form_(std::move(form)), part_(part), name_(std::move(name))
    {
    }

    QString Name() override { return name_; }

    void Visible(short visible) override
    {
        if (const auto form = form_.lock())
            form->setVisible(part_, visible != 0);
    }

    QRectF Bounds() override
    {
        const auto form = form_.lock();
        return form && form->attached() ? form->windowBounds(part_) : QRectF();
    }

private:
    std::weak_ptr<SkinForm> form_;
    size_t part_;
    QString name_;
};

} // namespace

SkinForm::SkinForm(HandlerRef onClick) : onClick_(std::move(onClick)) {}

std::shared_ptr<SkinForm> SkinForm::apply(QWidget *window, const FormDocument &document,
                                          HandlerRef onClick, const QHash<QString, QString> &titles)
{
    // The form is owned by a shared_ptr before load() runs, because load() hands weak_from_this()
    // to each object and that pointer would be empty otherwise.
    std::shared_ptr<SkinForm> form(new SkinForm(std::move(onClick)));
    if (!form->load(document, titles))
        return nullptr;
    // The window takes the document's default size before the view copies the window's rectangle.
    window->resize(form->renderer_.defaultSize());
    form->view_ = new SkinView(window, form);
    return form;
}

bool SkinForm::load(const FormDocument &document, const QHash<QString, QString> &titles)
{
    // An empty viewBox would mean dividing by zero in documentToWindow, so it is refused here.
    if (!renderer_.load(document.svg) || renderer_.defaultSize().isEmpty()
        || renderer_.viewBoxF().isEmpty())
        return false;
    parts_.reserve(document.parts.size());
    for (const FormPart &file : document.parts) {
        Part part{file, {}, {}, nullptr};
        // A part the renderer does not know keeps empty bounds, so it is never drawn, hit or made
        // a button.
        if (renderer_.elementExists(file.renderId)) {
            part.bounds = renderer_.transformForElement(file.renderId)
                              .mapRect(renderer_.boundsOnElement(file.renderId));
        }
        if (!file.name.isEmpty()) {
            // parts_.size() is the index this part is about to take.
            part.object = std::make_shared<SkinObject>(weak_from_this(), parts_.size(), file.name);
            // A title from the file wins over the one passed in by object name.
            part.title = file.title.isEmpty() ? titles.value(file.name) : file.title;
        }
        parts_.push_back(std::move(part));
    }
    findButtons();
    return true;
}

void SkinForm::findButtons()
{
    // A button is a titled part with bounds, unless its bounds contain the centre of an earlier
    // button. Such a part is an overlay over that button, not a button of its own.
    for (size_t i = 0; i < parts_.size(); ++i) {
        const Part &part = parts_[i];
        if (part.title.isEmpty() || part.bounds.isEmpty())
            continue;
        const bool overlay = std::any_of(buttons_.begin(), buttons_.end(), [&](size_t button) {
            return part.bounds.contains(parts_[button].bounds.center());
        });
        if (!overlay)
            buttons_.push_back(i);
    }
    const auto centre = [this](size_t part) { return parts_[part].bounds.center(); };
    std::stable_sort(buttons_.begin(), buttons_.end(),
                     [&](size_t a, size_t b) { return centre(a).y() < centre(b).y(); });
    // A row: the buttons whose centre lies level with its first button.
    for (auto row = buttons_.begin(); row != buttons_.end();) {
        const qreal bottom = parts_[*row].bounds.bottom();
        const auto end = std::find_if(row, buttons_.end(), [&](size_t part) { return centre(part).y() > bottom; });
        std::stable_sort(row, end, [&](size_t a, size_t b) { return centre(a).x() < centre(b).x(); });
        row = end;
    }
}

std::shared_ptr<ISkinObject> SkinForm::FindObject(const QString &name)
{
    // A detached form hands out no objects.
    if (!attached())
        return nullptr;
    for (const Part &part : parts_) {
        if (part.object && part.file.name == name)
            return part.object;
    }
    return nullptr;
}

std::shared_ptr<ISkinObject> SkinForm::ObjectAt(const QPoint &windowPoint)
{
    if (!attached())
        return nullptr;
    const int part = objectAt(windowPoint);
    return part < 0 ? nullptr : parts_[static_cast<size_t>(part)].object;
}

void SkinForm::detach()
{
    if (!view_)
        return;
    // Deferred: the form may be removed from inside its own click.
    view_->hide();
    view_->deleteLater();
    view_.clear();
}

bool SkinForm::attached() const
{
    return !view_.isNull();
}

void SkinForm::setVisible(size_t part, bool visible)
{
    // An unchanged state returns early, with no repaint or accessibility events.
    if (!attached() || parts_[part].file.visible == visible)
        return;
    parts_[part].file.visible = visible;
    view_->partChanged(part, windowBounds(part).toAlignedRect());
}

QTransform SkinForm::documentToWindow() const
{
    const QRectF box = renderer_.viewBoxF();
    // The viewBox is stretched over the view without keeping its aspect ratio. Example: a viewBox
    // of (0,0,100,50) on a 200×200 view scales x by 2 and y by 4, so (10,10) maps to (20,40).
    const QSize size = view_ ? view_->size() : renderer_.defaultSize();
    return QTransform::fromTranslate(-box.x(), -box.y())
           * QTransform::fromScale(size.width() / box.width(), size.height() / box.height());
}

QRectF SkinForm::windowBounds(size_t part) const
{
    return documentToWindow().mapRect(parts_[part].bounds);
}

int SkinForm::objectAt(QPointF windowPoint) const
{
    // Parts are searched from last to first because later parts stack on top. Only named, visible
    // parts are hit, so decoration never blocks a click.
    const QPointF point = documentToWindow().inverted().map(windowPoint);
    for (size_t i = parts_.size(); i-- > 0;) {
        const Part &part = parts_[i];
        if (part.object && part.file.visible && part.bounds.contains(point))
            return static_cast<int>(i);
    }
    return -1;
}

int SkinForm::buttonAt(QPointF windowPoint) const
{
    int found = -1;
    for (const size_t button : buttons_) {
        // Part indices follow stacking order, so the largest index among the shown buttons under
        // the point is the topmost one.
        if (int(button) > found && shown(button) && windowBounds(button).contains(windowPoint))
            found = int(button);
    }
    return found;
}

bool SkinForm::acts(size_t part) const
{
    // Example: a visible overlay object that covers a button's centre makes objectAt return the
    // overlay, so the button does not act.
    return objectAt(windowBounds(part).center()) == static_cast<int>(part);
}

void SkinForm::press(size_t part)
{
    // Pressing clicks whatever object lies at the button's centre, just as a mouse click there
    // would.
    click(objectAt(windowBounds(part).center()));
}

void SkinForm::click(int part)
{
    const auto handler = onClick_.lock();
    // The handler slot is held weakly: nothing happens once the engine is gone or while no handler
    // is set.
    if (part < 0 || !handler || !*handler)
        return;
    // Copies, so the handler may replace itself or remove this form.
    const ISkin::ClickHandler onClick = *handler;
    // The object is held by a shared_ptr, so it survives the handler removing this form.
    const std::shared_ptr<ISkinObject> object = parts_[static_cast<size_t>(part)].object;
    onClick(*object);
}

void SkinForm::paint(QPainter &painter, const QRect &area)
{
    const QTransform toWindow = documentToWindow();
    for (const Part &part : parts_) {
        // Each part is rendered into its own window rectangle, and only parts that meet the dirty
        // area are rendered.
        if (!part.file.visible || part.bounds.isEmpty())
            continue;
        const QRectF target = toWindow.mapRect(part.bounds);
        if (target.intersects(area))
            renderer_.render(&painter, part.file.renderId, target);
    }
}

SkinView::SkinView(QWidget *window, std::shared_ptr<SkinForm> form)
    : QWidget(window), form_(std::move(form))
{
    installSkinAccessibility();
    // The view takes focus by Tab only, not by a click, so clicking a part does not move the
    // focus.
    setFocusPolicy(Qt::TabFocus);
    setGeometry(window->rect());
    // Lowered so the window's other child widgets stay above the skin.
    lower();
    // The filter lets the view follow the window's resizes.
    window->installEventFilter(this);
    show();
}

void SkinView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    form_->paint(painter, event->rect());
    if (!hasFocus() || ringed_ < 0 || !form_->shown(size_t(ringed_)))
        return;
    // Light and dark, so the ring shows on any skin.
    const QRectF ring = QRectF(ringArea(ringed_)).adjusted(1.5, 1.5, -1.5, -1.5);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 3));
    painter.drawRoundedRect(ring, 4, 4);
    painter.setPen(QPen(QColor(0, 84, 166), 1.5, Qt::DashLine));
    painter.drawRoundedRect(ring, 4, 4);
}

QRect SkinView::ringArea(int part) const
{
    return form_->windowBounds(size_t(part)).toAlignedRect().adjusted(-3, -3, 3, 3);
}

void SkinView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    pressed_ = true;
    dragging_ = false;
    // The global press point and the window position at press let a drag move the window by a
    // fixed offset, free of feedback from the window's own movement.
    pressGlobal_ = event->globalPosition().toPoint();
    windowAtPress_ = window()->pos();
}

void SkinView::mouseMoveEvent(QMouseEvent *event)
{
    if (!pressed_)
        return;
    const QPoint moved = event->globalPosition().toPoint() - pressGlobal_;
    // Movement below the platform drag distance, measured as Manhattan length, still ends in a
    // click.
    if (!dragging_ && moved.manhattanLength() < QApplication::startDragDistance())
        return;
    dragging_ = true;
    moveWindow(moved);
}

void SkinView::moveWindow(QPoint moved)
{
    // The window system moves the window where it can (on Wayland a window
    // cannot place itself); the rest of the drag and its release are its own.
    QWindow *handle = window()->windowHandle();
    if (handle && handle->startSystemMove()) {
        // Once the system move has started, pressed_ is cleared, so later moves are ignored and
        // the release is not taken as a click.
        pressed_ = false;
        return;
    }
    window()->move(windowAtPress_ + moved);
}

void SkinView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !pressed_)
        return;
    pressed_ = false;
    // Releasing after a drag never clicks.
    if (dragging_)
        return;
    // The handler may take this view down (a menu's nested loop can even
    // delete it); the form must outlive the call.
    const std::shared_ptr<SkinForm> form = form_;
    // The view covers the window, so the view position is a window point.
    form->click(form->objectAt(event->position()));
}

void SkinView::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // Other keys, and any key when no shown button is ringed, go to the base class.
    if ((key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter) || ringed_ < 0
        || !form_->shown(size_t(ringed_))) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Auto-repeat is ignored, so a held key presses only once.
    if (event->isAutoRepeat())
        return;
    const std::shared_ptr<SkinForm> form = form_;
    form->press(size_t(ringed_));
}

void SkinView::focusInEvent(QFocusEvent *event)
{
    const bool backwards = event->reason() == Qt::BacktabFocusReason;
    // Tab starts at the first shown button and Backtab at the last; clearing ringed_ makes
    // neighbour search from the end. Focus that returns for another reason keeps its ring, unless
    // there is none yet.
    if (backwards || event->reason() == Qt::TabFocusReason || ringed_ < 0) {
        ringed_ = -1;
        setRinged(neighbour(!backwards));
    }
    QWidget::focusInEvent(event);
    if (ringed_ >= 0)
        update(ringArea(ringed_));
}

void SkinView::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    if (ringed_ >= 0)
        update(ringArea(ringed_));
}

bool SkinView::focusNextPrevChild(bool next)
{
    if (hasFocus()) {
        // While focused, Tab moves between buttons, and only past the last one does the focus
        // leave through Qt's focus chain.
        if (const int to = neighbour(next); to >= 0) {
            setRinged(to);
            return true;
        }
    }
    const bool moved = QWidget::focusNextPrevChild(next);
    // Nothing else in the window takes the focus: round again.
    if (hasFocus()) {
        setRinged(-1);
        setRinged(neighbour(next));
    }
    return moved;
}

int SkinView::neighbour(bool next) const
{
    const std::vector<size_t> &buttons = form_->buttons();
    const int count = int(buttons.size());
    const auto at = std::find(buttons.begin(), buttons.end(), size_t(ringed_));
    // Example: with buttons [2,5,7] and the ring on 5, next gives 7 if it is shown. With no ring,
    // next starts before the first button and back starts after the last. -1 means no shown button
    // is left in that direction.
    int i = at != buttons.end() ? int(at - buttons.begin()) : (next ? -1 : count);
    const int step = next ? 1 : -1;
    for (i += step; i >= 0 && i < count; i += step) {
        if (form_->shown(buttons[size_t(i)]))
            return int(buttons[size_t(i)]);
    }
    return -1;
}

void SkinView::setRinged(int part)
{
    // The old ring area is repainted so the old ring is erased.
    if (ringed_ >= 0)
        update(ringArea(ringed_));
    ringed_ = part;
    if (part < 0)
        return;
    update(ringArea(part));
    // Focus is announced only while the view actually has focus.
    if (hasFocus())
        announceFocus(*this);
}

void SkinView::partChanged(size_t part, const QRect &area)
{
    update(area);
    // The ring is repainted too, because it reaches 3 px beyond the part's own area.
    if (int(part) == ringed_)
        update(ringArea(ringed_));
    announceStates(*this);
}

bool SkinView::event(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    // The tooltip shows the title of the topmost shown button. Passing the button's rectangle
    // hides it once the pointer leaves that area, and over no button the event is ignored.
    const int part = form_->buttonAt(help->pos());
    if (part < 0) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    QToolTip::showText(help->globalPos(), form_->title(size_t(part)), this,
                       form_->windowBounds(size_t(part)).toAlignedRect());
    return true;
}

bool SkinView::eventFilter(QObject *watched, QEvent *event)
{
    // Following the window's size keeps the view covering it, and drawing and hit tests rescale
    // because documentToWindow reads the view's size.
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

} // namespace components
