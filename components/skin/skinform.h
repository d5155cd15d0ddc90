#pragma once
#include "components/skin/iskin.h"
#include "components/skin/skinfile.h"

#include <QPointer>
#include <QRectF>
#include <QSvgRenderer>
#include <QWidget>

namespace components {

class SkinView;

// A form applied to one window: its parts, their visibility and the widget
// that draws them. Once detached (skin removed or replaced, window gone) it
// stays a harmless husk for whoever still holds its objects.
class SkinForm : public ISkinWindowObject, public std::enable_shared_from_this<SkinForm> {
public:
    using HandlerRef = std::weak_ptr<ISkin::ClickHandler>;

    // Applies the form to the window, or returns none when it cannot be drawn.
    static std::shared_ptr<SkinForm> apply(QWidget *window, const FormDocument &document,
                                           HandlerRef onClick, const QHash<QString, QString> &titles);

    std::shared_ptr<ISkinObject> FindObject(const QString &name) override;
    std::shared_ptr<ISkinObject> ObjectAt(const QPoint &windowPoint) override;

    // Takes the form off its window.
    void detach();
    bool attached() const;
    void setVisible(size_t part, bool visible);

    // The index of the topmost visible object at a point of the window, or -1.
    int objectAt(QPointF windowPoint) const;
    void click(int part);
    void paint(QPainter &painter, const QRect &area);

    // The titled objects that no earlier titled object lies under, in reading
    // order (rows top to bottom, each left to right). Objects lying over a
    // button are its overlays.
    const std::vector<size_t> &buttons() const { return buttons_; }
    QString title(size_t part) const { return parts_[part].title; }
    bool shown(size_t part) const { return parts_[part].file.visible; }
    // Whether a click on the part's centre reaches the part itself rather
    // than an overlay.
    bool acts(size_t part) const;
    // Does what a click on the part's centre does.
    void press(size_t part);
    // The topmost shown button whose box holds a point of the window, or -1.
    int buttonAt(QPointF windowPoint) const;
    // The part's box in window pixels.
    QRectF windowBounds(size_t part) const;

private:
    struct Part {
        FormPart file;
        QRectF bounds; // in document units; empty when there is nothing to draw
        QString title;
        std::shared_ptr<ISkinObject> object;
    };

    explicit SkinForm(HandlerRef onClick);
    bool load(const FormDocument &document, const QHash<QString, QString> &titles);
    void findButtons();
    QTransform documentToWindow() const;

    QSvgRenderer renderer_;
    std::vector<Part> parts_;
    std::vector<size_t> buttons_;
    QPointer<SkinView> view_;
    HandlerRef onClick_;
};

// Draws a form over the whole window, beneath the window's other children,
// turns clicks into object clicks and drags into window moves. Tab moves a
// focus ring through the shown buttons; Space and Enter press the one in it.
class SkinView : public QWidget {
public:
    SkinView(QWidget *window, std::shared_ptr<SkinForm> form);

    SkinForm &form() const { return *form_; }
    // The part in the focus ring, or -1.
    int ringed() const { return ringed_; }
    // A part's visibility changed: tell screen readers, keep the ring on a shown button.
    void partChanged(size_t part, const QRect &area);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void moveWindow(QPoint moved);
    // The next shown button after (next) or before the ringed one; -1 past the end.
    int neighbour(bool next) const;
    void setRinged(int part);
    QRect ringArea(int part) const;

    std::shared_ptr<SkinForm> form_;
    QPoint pressGlobal_;
    QPoint windowAtPress_;
    bool pressed_ = false;
    bool dragging_ = false;
    int ringed_ = -1;
};

} // namespace components
