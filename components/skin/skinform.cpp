#include "components/skin/skinform.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

namespace components {
namespace {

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

private:
    std::weak_ptr<SkinForm> form_;
    size_t part_;
    QString name_;
};

} // namespace

SkinForm::SkinForm(HandlerRef onClick) : onClick_(std::move(onClick)) {}

std::shared_ptr<SkinForm> SkinForm::apply(QWidget *window, const FormDocument &document,
                                          HandlerRef onClick)
{
    std::shared_ptr<SkinForm> form(new SkinForm(std::move(onClick)));
    if (!form->load(document))
        return nullptr;
    window->resize(form->renderer_.defaultSize());
    form->view_ = new SkinView(window, form);
    return form;
}

bool SkinForm::load(const FormDocument &document)
{
    if (!renderer_.load(document.svg) || renderer_.defaultSize().isEmpty()
        || renderer_.viewBoxF().isEmpty())
        return false;
    parts_.reserve(document.parts.size());
    for (const FormPart &file : document.parts) {
        Part part{file, {}, nullptr};
        if (renderer_.elementExists(file.renderId)) {
            part.bounds = renderer_.transformForElement(file.renderId)
                              .mapRect(renderer_.boundsOnElement(file.renderId));
        }
        if (!file.name.isEmpty())
            part.object = std::make_shared<SkinObject>(weak_from_this(), parts_.size(), file.name);
        parts_.push_back(std::move(part));
    }
    return true;
}

std::shared_ptr<ISkinObject> SkinForm::FindObject(const QString &name)
{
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
    if (!attached() || parts_[part].file.visible == visible)
        return;
    parts_[part].file.visible = visible;
    view_->update(documentToWindow().mapRect(parts_[part].bounds).toAlignedRect());
}

QTransform SkinForm::documentToWindow() const
{
    const QRectF box = renderer_.viewBoxF();
    const QSize size = view_ ? view_->size() : renderer_.defaultSize();
    return QTransform::fromTranslate(-box.x(), -box.y())
           * QTransform::fromScale(size.width() / box.width(), size.height() / box.height());
}

int SkinForm::objectAt(QPointF windowPoint) const
{
    const QPointF point = documentToWindow().inverted().map(windowPoint);
    for (size_t i = parts_.size(); i-- > 0;) {
        const Part &part = parts_[i];
        if (part.object && part.file.visible && part.bounds.contains(point))
            return static_cast<int>(i);
    }
    return -1;
}

void SkinForm::click(int part)
{
    const auto handler = onClick_.lock();
    if (part < 0 || !handler || !*handler)
        return;
    // Copies, so the handler may replace itself or remove this form.
    const ISkin::ClickHandler onClick = *handler;
    const std::shared_ptr<ISkinObject> object = parts_[static_cast<size_t>(part)].object;
    onClick(*object);
}

void SkinForm::paint(QPainter &painter, const QRect &area)
{
    const QTransform toWindow = documentToWindow();
    for (const Part &part : parts_) {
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
    setGeometry(window->rect());
    lower();
    window->installEventFilter(this);
    show();
}

void SkinView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    form_->paint(painter, event->rect());
}

void SkinView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    pressed_ = true;
    dragging_ = false;
    pressGlobal_ = event->globalPosition().toPoint();
    windowAtPress_ = window()->pos();
}

void SkinView::mouseMoveEvent(QMouseEvent *event)
{
    if (!pressed_)
        return;
    const QPoint moved = event->globalPosition().toPoint() - pressGlobal_;
    if (!dragging_ && moved.manhattanLength() < QApplication::startDragDistance())
        return;
    dragging_ = true;
    window()->move(windowAtPress_ + moved);
}

void SkinView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !pressed_)
        return;
    pressed_ = false;
    if (dragging_)
        return;
    // The handler may take this view down (a menu's nested loop can even
    // delete it); the form must outlive the call.
    const std::shared_ptr<SkinForm> form = form_;
    form->click(form->objectAt(event->position()));
}

bool SkinView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

} // namespace components
