/*
 * Exercises a skin engine through GoogleTest fixtures. The Skin fixture builds a frameless window
 * and records the name of each object the engine reports clicked. Its helpers send synthetic mouse
 * events, grab pixels and query the accessibility tree. ShippedSkin runs the same checks over the
 * six skin files built with the program, comparing them against the kButtons table. SmallSkin
 * writes inline SVG into a temporary directory to check scaling, titles and visibility, and
 * HostileSkin feeds it broken or outward-reaching files and expects no form. Every fixture test
 * applies a skin before inspecting objects, because object() looks them up through the form
 * currently on the window.
 */
#include "components/skin/iskin.h"
#include "components/skin/skinfile.h"
#include "support/files.h"

#include <QAccessible>
#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QToolTip>
#include <QTimer>
#include <QImage>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Id of the SVG group that ApplySkin turns into the window's form; the inline skins below give
// their group the same id.
const QString kForm = QStringLiteral("za3dividizuv");

// One expected button: centre is in window coordinates, overlays holds up to two overlay names
// with unused slots left null, and title is what screen readers and tooltips must report.
struct Button {
    const char *name;
    QPoint centre;
    const char *overlays[2];
    const char *title;
};

// Where the shipped skins put their buttons, the overlays over each and the
// buttons' titles, in reading order.
const Button kButtons[] = {
    {"help", {356, 16}, {}, "Help contents"},
    {"web", {382, 16}, {}, "Web site"},
    {"minimize", {408, 16}, {}, "Minimize"},
    {"quit", {434, 16}, {}, "Quit"},
    {"setting", {41, 45}, {}, "Settings"},
    {"help_button", {89, 45}, {}, "Help"},
    {"normalize", {80, 314}, {"normalize_click", "normalize_disable"}, "Normalize MP3"},
    {"towav", {198, 314}, {"towav_click", "towav_disable"}, "To WAV"},
    {"tomp3", {297, 314}, {"tomp3_click", "tomp3_disable"}, "To MP3"},
    {"stop", {396, 314}, {"stop_disable"}, "Stop"},
};
// Index of Stop in kButtons, and the one button whose overlay is shown when a skin is first
// applied.
constexpr int kStop = 9;

// What a click on the button does while the file's overlays show: the
// covered Stop reports its overlay.
QString idleClick(const Button &b)
{
    // For example, idleClick of "towav" is "towav", but idleClick of "stop" is "stop_disable",
    // because that shown overlay lies over Stop and takes the click.
    return QString(b.name) == "stop" ? "stop_disable" : b.name;
}

QString shippedSkin(int n)
{
    // For n = 3 this yields skins/skin3.skn under the build directory.
    return QStringLiteral(SONVERA_BINARY_DIR "/skins/skin%1.skn").arg(n);
}

class Skin : public ::testing::Test {
protected:
    // The click handler is installed and the window shown before any skin is applied, so every
    // test starts from a visible, empty window.
    Skin() : window(nullptr, Qt::FramelessWindowHint)
    {
        // Appends in delivery order; clickAt and press clear the list first, so each returns only
        // its own clicks.
        skin->setOnClick([this](components::ISkinObject &o) { clicks << o.Name(); });
        window.show();
    }

    void apply(const QString &file)
    {
        // Applying again replaces the form on the window, which the replacement and hostile-file
        // tests rely on.
        skin->LoadSkin(file);
        skin->ApplySkin(&window, kForm);
    }

    std::shared_ptr<components::ISkinObject> object(const QString &name)
    {
        // Null when the window has no form, for example after RemoveSkin or a rejected file.
        const auto form = skin->GetSkinObject(&window);
        return form ? form->FindObject(name) : nullptr;
    }

    void mouse(QEvent::Type type, QPoint local, QPoint global)
    {
        // The event goes to the child under the point, which is the engine's view, and not to the
        // window. The assertion fails the test when nothing is drawn there.
        QWidget *target = window.childAt(local);
        ASSERT_NE(target, nullptr);
        // Press and move report the left button held and release reports none, as a real mouse
        // does.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        // The global position is passed separately, so the drag test can move it while the local
        // point stays put.
        QMouseEvent event(type, QPointF(target->mapFrom(&window, local)), QPointF(global),
                          Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }

    // The names a click at a point of the window reports.
    QStringList clickAt(QPoint local)
    {
        clicks.clear();
        const QPoint global = window.mapToGlobal(local);
        mouse(QEvent::MouseButtonPress, local, global);
        mouse(QEvent::MouseButtonRelease, local, global);
        return clicks;
    }

    // The grab is in device pixels, so at ratio 2 a 60x20 area yields a 120x40 image; compare only
    // grabs of the same area.
    QImage pixels(QRect area) { return window.grab(area).toImage(); }

    // The colour at a point of the window, at any pixel ratio.
    QColor colourAt(QPoint point)
    {
        // At ratio 2, logical (55, 30) reads the device pixel at (110, 60).
        return window.grab().toImage().pixelColor((QPointF(point) * window.devicePixelRatio()).toPoint());
    }

    // The widget the engine draws the form with.
    QWidget *view() { return window.childAt(window.width() / 2, window.height() / 2); }

    // What a screen reader sees of the form: a group of buttons.
    QAccessibleInterface *group() { return QAccessible::queryAccessibleInterface(view()); }

    QStringList buttonTitles()
    {
        QStringList titles;
        // group() is queried again on each pass; each child's Name text is taken in index order.
        for (int i = 0; i < group()->childCount(); ++i)
            titles << group()->child(i)->text(QAccessible::Name);
        return titles;
    }

    // The title of the button in the focus ring, as a screen reader hears it.
    QString ringed()
    {
        // With no button in the ring this returns an empty string, as after clearFocus.
        const QAccessibleInterface *focused = group()->focusChild();
        return focused ? focused->text(QAccessible::Name) : QString();
    }

    void press(QAccessibleInterface *button)
    {
        clicks.clear();
        // Only the press action is used; the accessibility test checks that it is the sole action
        // offered.
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // The press comes as a click would, from the event loop.
        EXPECT_TRUE(clicks.isEmpty());
        QApplication::processEvents();
    }

    // Declared before window, so by default the window is destroyed first and the engine last;
    // EngineMayGoBeforeTheWindow reverses that order with reset.
    std::unique_ptr<components::ISkin> skin = components::createSkinEngine();
    QWidget window;
    QStringList clicks;
};

// The parameter is the shipped skin's number.
class ShippedSkin : public Skin, public ::testing::WithParamInterface<int> {};

TEST_P(ShippedSkin, HoldsEveryButtonAndOverlayInTheIdleState)
{
    apply(shippedSkin(GetParam()));
    ASSERT_NE(skin->GetSkinObject(&window), nullptr);
    // The window takes the skin's size, 455 x 341 for every shipped skin.
    EXPECT_EQ(window.size(), QSize(455, 341));
    for (const Button &b : kButtons) {
        const auto button = object(b.name);
        ASSERT_NE(button, nullptr) << b.name;
        EXPECT_EQ(button->Name(), b.name);
        // Unused overlay slots are null and are skipped.
        for (const char *overlay : b.overlays) {
            if (overlay) {
                EXPECT_NE(object(overlay), nullptr) << overlay;
            }
        }
        // Idle: only Stop is covered.
        EXPECT_EQ(clickAt(b.centre), QStringList{idleClick(b)}) << b.name;
    }
    // An unknown name yields null rather than a dummy object.
    EXPECT_EQ(object("nonexistent"), nullptr);
}

TEST_P(ShippedSkin, ShownOverlayTakesTheClickAndChangesThePicture)
{
    apply(shippedSkin(GetParam()));
    for (const Button &b : kButtons) {
        // A 60 x 20 box centred on the button; for To WAV at (198, 314) it spans (168, 304) to
        // (228, 324).
        const QRect area(b.centre - QPoint(30, 10), QSize(60, 20));
        for (const char *name : b.overlays) {
            if (!name)
                continue;
            const auto overlay = object(name);
            ASSERT_NE(overlay, nullptr);
            // Visible(0) hides and Visible(-1) shows, as used throughout. Hiding first gives an
            // uncovered baseline, even for Stop, whose overlay starts shown.
            overlay->Visible(0);
            const QImage hidden = pixels(area);
            EXPECT_EQ(clickAt(b.centre), QStringList{b.name}) << name;
            overlay->Visible(-1);
            EXPECT_NE(pixels(area), hidden) << name;
            // Once shown, the overlay takes the click instead of the button under it.
            EXPECT_EQ(clickAt(b.centre), QStringList{name});
            overlay->Visible(0);
            // Hiding the overlay restores the exact pixels, so it leaves no trace behind.
            EXPECT_EQ(pixels(area), hidden) << name;
        }
    }
}

// Relative luminance of a drawn colour, as WCAG defines it.
double luminance(const QColor &colour)
{
    // Linearises each sRGB channel; a channel at 0.5 becomes (0.555 / 1.055)^2.4, about 0.214.
    const auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

double contrast(double a, double b)
{
    // The order of the arguments does not matter; white against black gives (1 + 0.05) / (0 +
    // 0.05) = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The contrast of a button's label against its face as drawn: the label is
// the pixel of the middle farthest in luminance from the face, the face a row
// near its top and one near its bottom, above and below any label (the
// gradient's two ends); the worse of the two.
double labelContrast(const QImage &drawn)
{
    // At 200 % a logical pixel is four drawn ones; one of them stands for it.
    const QImage button = drawn.scaled((QSizeF(drawn.size()) / drawn.devicePixelRatio()).toSize(),
                                       Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // Face samples come from rows 4 and height - 3, with 6 columns trimmed at each side to keep
    // off the button's border.
    std::vector<double> face;
    for (const int y : {4, button.height() - 3})
        for (int x = 6; x < button.width() - 6; ++x)
            face.push_back(luminance(button.pixelColor(x, y)));
    const auto [darkest, lightest] = std::minmax_element(face.begin(), face.end());
    // The midpoint of the face's range is the reference for finding the label pixel.
    const double middle = (*darkest + *lightest) / 2;
    // Starting at the midpoint means a face with no label yields a label equal to the midpoint,
    // which gives a poor contrast and so fails.
    double label = middle;
    for (int y = 3; y < button.height() - 3; ++y)
        for (int x = 16; x < button.width() - 16; ++x) {
            const double l = luminance(button.pixelColor(x, y));
            // The search keeps 3 rows and 16 columns off the edges, so the border does not count
            // as label.
            if (std::abs(l - middle) > std::abs(label - middle))
                label = l;
        }
    // For example, a face from 0.2 to 0.3 with a label at 0.9 gives 0.95 / 0.35 = 2.7 and 0.95 /
    // 0.25 = 3.8, so it returns 2.7.
    return std::min(contrast(label, *darkest), contrast(label, *lightest));
}

// Every button's label reads at 4.5:1 or better on its face, in use, pressed
// (its "_click" overlay) and out of use (its "_disable" overlay).
TEST_P(ShippedSkin, LabelsReadAtFourAndAHalfToOneInEveryState)
{
    apply(shippedSkin(GetParam()));
    // Stop's overlay is hidden first so that Stop itself is measured in use; the loop then
    // measures that overlay shown.
    object(QStringLiteral("stop_disable"))->Visible(0);
    // The buttons with words on them: the menu buttons and the job buttons.
    for (const Button &b : kButtons) {
        // Skips the top row at y = 16 (help, web, minimize and quit).
        if (b.centre.y() < 30)
            continue;
        // The button's own bounds are reused for its overlays, so every state is measured over the
        // same area.
        const QRect bounds = object(QLatin1String(b.name))->Bounds().toRect();
        EXPECT_GE(labelContrast(pixels(bounds)), 4.5) << "skin " << GetParam() << " " << b.name << " in use";
        for (const char *overlay : b.overlays) {
            if (!overlay)
                continue;
            object(QLatin1String(overlay))->Visible(-1);
            EXPECT_GE(labelContrast(pixels(bounds)), 4.5) << "skin " << GetParam() << " " << overlay;
            object(QLatin1String(overlay))->Visible(0);
        }
    }
}

TEST_P(ShippedSkin, ScreenReadersSeeNamedButtonsInReadingOrder)
{
    apply(shippedSkin(GetParam()));
    QAccessibleInterface *buttons = group();
    ASSERT_NE(buttons, nullptr);
    // Exactly one accessible child per kButtons entry, with no extras for overlays or decorations.
    ASSERT_EQ(buttons->childCount(), int(std::size(kButtons)));
    for (int i = 0; i < buttons->childCount(); ++i) {
        const Button &b = kButtons[i];
        QAccessibleInterface *button = buttons->child(i);
        EXPECT_EQ(button->role(), QAccessible::Button) << b.name;
        EXPECT_EQ(button->text(QAccessible::Name), b.title);
        // The index and the parent link must agree with child(i), so a screen reader can walk the
        // tree in both directions.
        EXPECT_EQ(buttons->indexOfChild(button), i);
        EXPECT_EQ(button->parent(), buttons);
        // Stop lies under its shown "disabled" overlay.
        EXPECT_EQ(button->state().disabled, i == kStop) << b.name;
        EXPECT_FALSE(button->state().invisible) << b.name;
        // Accessible rectangles are in screen coordinates, so the centre is mapped to global
        // first.
        const QPoint centre = window.mapToGlobal(b.centre);
        EXPECT_TRUE(button->rect().contains(centre)) << b.name;
        EXPECT_EQ(buttons->childAt(centre.x(), centre.y()), button) << b.name;
        ASSERT_NE(button->actionInterface(), nullptr);
        EXPECT_EQ(button->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    }
}

TEST_P(ShippedSkin, PressActionsDoWhatClicksDo)
{
    apply(shippedSkin(GetParam()));
    for (int i = 0; i < int(std::size(kButtons)); ++i) {
        // child(i) matches kButtons[i]; pressing Stop reports its covering overlay, as a click
        // does.
        press(group()->child(i));
        EXPECT_EQ(clicks, QStringList{idleClick(kButtons[i])});
    }
}

TEST_P(ShippedSkin, TooltipsAreTheButtonsTitles)
{
    apply(shippedSkin(GetParam()));
    for (const Button &b : kButtons) {
        // The event goes to the view, with the button's centre as its position.
        QHelpEvent help(QEvent::ToolTip, b.centre, window.mapToGlobal(b.centre));
        QApplication::sendEvent(view(), &help);
        EXPECT_EQ(QToolTip::text(), b.title);
    }
    // (228, 170) is off every object, as ClickOffEveryObjectReportsNothing checks.
    QHelpEvent off(QEvent::ToolTip, {228, 170}, window.mapToGlobal(QPoint(228, 170)));
    QApplication::sendEvent(view(), &off);
    // The check is polled with qWaitFor rather than read at once.
    EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::text().isEmpty(); }));
}

// Range is half-open, so this covers skins 1 to 6.
INSTANTIATE_TEST_SUITE_P(Skins, ShippedSkin, ::testing::Range(1, 7));

TEST_F(Skin, ATabRingGoesRoundTheButtonsAndEnterOrSpacePresses)
{
    apply(shippedSkin(1));
    // Key events reach the view only once the window is active, so the test waits for activation.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // A 106 x 46 box around To WAV's centre at (198, 314), in which the focus ring is drawn.
    const QRect towavArea(QPoint(145, 291), QSize(106, 46));
    const QImage plain = pixels(towavArea);

    view()->setFocus(Qt::TabFocusReason);
    QStringList order;
    // Records 11 titles for 10 buttons: the last entry shows the ring wrapping back to the first.
    for (size_t i = 0; i <= std::size(kButtons); ++i) {
        order << ringed();
        QTest::keyClick(view(), Qt::Key_Tab);
    }
    QStringList expected;
    for (const Button &b : kButtons)
        expected << b.title;
    // Nothing else in this window takes the focus: the ring goes round.
    EXPECT_EQ(order, expected + QStringList{kButtons[0].title});
    // After the loop the ring sits on Web site (index 1); two Shift+Tabs go to Help contents and
    // then wrap back to Stop.
    QTest::keyClick(view(), Qt::Key_Tab, Qt::ShiftModifier);
    QTest::keyClick(view(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(ringed(), "Stop");

    // Back to "To WAV": the ring shows around it, Enter and Space press it.
    QTest::keyClick(view(), Qt::Key_Backtab);
    QTest::keyClick(view(), Qt::Key_Backtab);
    ASSERT_EQ(ringed(), "To WAV");
    EXPECT_NE(pixels(towavArea), plain);
    // Return, keypad Enter and Space must each press the ringed button exactly once.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        clicks.clear();
        QTest::keyClick(view(), key);
        EXPECT_EQ(clicks, QStringList{"towav"}) << key;
    }
    // Keys that are not the buttons' go on to the window.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(view(), &escape);
    // An unaccepted event propagates to the parent window, so window shortcuts such as Escape keep
    // working.
    EXPECT_FALSE(escape.isAccepted());

    // The covered Stop presses its overlay, as a click would.
    QTest::keyClick(view(), Qt::Key_Tab);
    QTest::keyClick(view(), Qt::Key_Tab);
    ASSERT_EQ(ringed(), "Stop");
    clicks.clear();
    QTest::keyClick(view(), Qt::Key_Return);
    EXPECT_EQ(clicks, QStringList{"stop_disable"});

    view()->clearFocus();
    EXPECT_EQ(ringed(), QString());
    // Without focus no ring is drawn, and the area matches its first grab.
    EXPECT_EQ(pixels(towavArea), plain);
}

TEST_F(Skin, ShownOverlaysDisableTheirButtons)
{
    apply(shippedSkin(1));
    // Showing To WAV's click overlay and hiding Stop's swaps which button the tree reports as
    // disabled.
    object("towav_click")->Visible(-1);
    object("stop_disable")->Visible(0);
    // Child 7 is To WAV.
    QAccessibleInterface *towav = group()->child(7);
    EXPECT_TRUE(towav->state().disabled);
    EXPECT_FALSE(group()->child(kStop)->state().disabled);
    press(towav);
    EXPECT_EQ(clicks, QStringList{"towav_click"});
}

// Sum of squared steps between neighbouring pixels: a blurred edge spreads
// its step over several pixels and counts for less.
double edgeEnergy(const QImage &image)
{
    // Grey values keep the sum to a single channel.
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    double sum = 0;
    for (int y = 0; y + 1 < grey.height(); ++y) {
        const uchar *row = grey.constScanLine(y), *below = grey.constScanLine(y + 1);
        for (int x = 0; x + 1 < grey.width(); ++x) {
            // Adds the squared steps to the right and below: a 0-to-200 edge in one step adds
            // 40000, while two steps of 100 add only 20000.
            sum += std::pow(row[x + 1] - row[x], 2) + std::pow(below[x] - row[x], 2);
        }
    }
    return sum;
}

TEST_F(Skin, DrawsAtTheScreensPixelRatio)
{
    apply(shippedSkin(1));
    const auto renderAt = [this](qreal ratio) {
        // The image is sized in device pixels and tagged with the ratio, so render draws at that
        // density.
        QImage image(QSize(455, 341) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        // A black fill gives transparent parts of the skin a fixed backdrop in both renders.
        image.fill(Qt::black);
        view()->render(&image);
        return image;
    };
    const qreal ratio = window.devicePixelRatioF();
    const QImage shown = window.grab().toImage();
    // 910 x 682 at 200 %.
    EXPECT_EQ(shown.size(), QSize(455, 341) * ratio);
    const QImage sharp = renderAt(2);
    // A 1x render enlarged to 910 x 682 with smoothing; its edges spread over more pixels.
    const QImage blownUp = renderAt(1).scaled(910, 682, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // A true 2x render must carry at least 30 % more edge energy than the enlarged 1x one.
    EXPECT_GT(edgeEnergy(sharp), 1.3 * edgeEnergy(blownUp));
    // The on-screen grab is compared only when the screen itself runs at 200 %.
    if (ratio == 2) {
        EXPECT_NEAR(edgeEnergy(shown), edgeEnergy(sharp), 0.02 * edgeEnergy(sharp));
    }
}

TEST_F(Skin, ObjectsTellWhereTheyLie)
{
    apply(shippedSkin(1));
    // Setting spans 15..67 by 34..56; its bottom edge at 56 is where its menu opens.
    EXPECT_EQ(object("setting")->Bounds(), QRectF(15, 34, 52, 22));
    EXPECT_EQ(object("help_button")->Bounds().bottomLeft(), QPointF(69, 56));
    const auto old = object("setting");
    apply(shippedSkin(2));
    // Objects of a replaced form report empty bounds instead of stale ones.
    EXPECT_TRUE(old->Bounds().isEmpty());
}

TEST_F(Skin, MenusDropRightUnderTheirButtons)
{
    apply(shippedSkin(1));
    // The popups open with their top-left corner at (15, 56) and (69, 56).
    EXPECT_EQ(clickAt({16, 54}), QStringList{"setting"});
    EXPECT_EQ(clickAt({70, 54}), QStringList{"help_button"});
    EXPECT_EQ(clickAt({16, 58}), QStringList{});
    EXPECT_EQ(clickAt({70, 58}), QStringList{});
    EXPECT_EQ(clickAt({14, 45}), QStringList{});
}

TEST_F(Skin, ClickOffEveryObjectReportsNothing)
{
    apply(shippedSkin(1));
    EXPECT_EQ(clickAt({228, 170}), QStringList{});
    // (300, 45) is on the row of the menu buttons, but off both of them.
    EXPECT_EQ(clickAt({300, 45}), QStringList{});
}

TEST_F(Skin, DraggingMovesTheWindowWithoutAClick)
{
    apply(shippedSkin(1));
    const QPoint start = window.pos();
    // Pressing on a button must not turn into its command once the pointer moves.
    const QPoint local(80, 314); // on "normalize": a drag there still gives no command
    const QPoint global = window.mapToGlobal(local);
    clicks.clear();
    mouse(QEvent::MouseButtonPress, local, global);
    // The global point moves by (40, 25) while the local point stays put, and the window must
    // follow by the same offset.
    mouse(QEvent::MouseMove, local, global + QPoint(40, 25));
    mouse(QEvent::MouseButtonRelease, local, global + QPoint(40, 25));
    EXPECT_EQ(window.pos(), start + QPoint(40, 25));
    EXPECT_TRUE(clicks.isEmpty());
}

TEST_F(Skin, ObjectsOfAReplacedFormAreHarmless)
{
    apply(shippedSkin(1));
    const auto oldForm = skin->GetSkinObject(&window);
    const auto oldStop = object("stop_disable");
    ASSERT_NE(oldStop, nullptr);
    apply(shippedSkin(2));
    ASSERT_NE(skin->GetSkinObject(&window), nullptr);
    // Baseline taken after skin 2 is applied, for checking that the old overlay cannot repaint the
    // window.
    const QImage before = pixels(window.rect());
    oldStop->Visible(0);
    oldStop->Visible(-1);
    // The old form no longer finds its objects after the replacement.
    EXPECT_EQ(oldForm->FindObject("stop"), nullptr);
    EXPECT_EQ(oldStop->Name(), "stop_disable");
    // The click at Stop's centre reaches skin 2's own stop_disable, not the old object.
    EXPECT_EQ(clickAt({396, 314}), QStringList{"stop_disable"});
    EXPECT_EQ(pixels(window.rect()), before);

    // Removing twice is allowed, and leaves no form.
    skin->RemoveSkin(&window);
    skin->RemoveSkin(&window);
    EXPECT_EQ(skin->GetSkinObject(&window), nullptr);
    // An object kept past RemoveSkin can still be called.
    oldStop->Visible(0);
}

TEST_F(Skin, ClickHandlerMayChangeTheSkin)
{
    apply(shippedSkin(1));
    // The handler replaces the skin while its own click is still being delivered.
    skin->setOnClick([this](components::ISkinObject &o) {
        clicks << o.Name();
        skin->RemoveSkin(&window);
        apply(shippedSkin(3));
        // As a popup menu does: a nested loop that runs deferred deletions.
        QEventLoop menu;
        // The loop quits on its first pass; the explicit DeferredDelete dispatch then runs any
        // deletions queued so far, while the handler is still on the stack.
        QTimer::singleShot(0, &menu, &QEventLoop::quit);
        menu.exec();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    EXPECT_EQ(clickAt({80, 314}), QStringList{"normalize"});
    QApplication::processEvents();
    // A second click on the same spot proves skin 3's form took over and reports Normalize there.
    EXPECT_EQ(clickAt({80, 314}), QStringList{"normalize"});
    QApplication::processEvents();
    EXPECT_NE(skin->GetSkinObject(&window), nullptr);
}

TEST_F(Skin, EngineMayGoBeforeTheWindow)
{
    apply(shippedSkin(1));
    const auto stop = object("stop_disable");
    // Destroys the engine while the window and one object it handed out still live.
    skin.reset();
    // Lets any deferred work queued by the engine's teardown run before the checks.
    QApplication::processEvents();
    stop->Visible(0);
    // No view is left behind in the window.
    EXPECT_EQ(window.childAt({396, 314}), nullptr);
}

// A small skin: "a" drawn, "b" hidden by attribute, "c" hidden by style, an
// unnamed decoration, all inside a moved group.
const char kSmallSkin[] = R"SVG(<?xml version="1.0"?>
<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"
     width="200" height="100" viewBox="0 0 400 200">
  <defs><linearGradient id="g"><stop offset="0" stop-color="#00f"/></linearGradient></defs>
  <g transform="translate(100,50)">
    <g id="za3dividizuv">
      <rect x="-100" y="-50" width="400" height="200" fill="url(#g)"/>
      <rect id="a" x="0" y="0" width="40" height="40" fill="#f00"/>
      <rect id="b" x="20" y="0" width="40" height="40" fill="#0f0" display="none"/>
      <use id="c" xlink:href="#a" x="100" style="fill:#0f0; visibility:hidden"/>
      %1
    </g>
  </g>
</svg>)SVG";

QByteArray smallSkin(const QString &extra = {})
{
    // Fills the %1 placeholder inside the form group; the default inserts nothing.
    return QString::fromUtf8(kSmallSkin).arg(extra).toUtf8();
}

TEST(SkinFile, FormPartsKeepOrderNamesAndVisibility)
{
    const auto file = components::SkinFile::fromBytes(smallSkin());
    ASSERT_TRUE(file);
    // "a" is a rect, not a group, so it yields no form.
    EXPECT_FALSE(file->form("a"));
    EXPECT_FALSE(file->form("nothing"));
    const auto form = file->form(kForm);
    ASSERT_TRUE(form);
    // Four parts: the unnamed background rect, then a, b and c in document order.
    ASSERT_EQ(form->parts.size(), 4u);
    EXPECT_TRUE(form->parts[0].name.isEmpty());
    // An unnamed part still gets a render id, so decorations are drawn.
    EXPECT_FALSE(form->parts[0].renderId.isEmpty());
    // b is hidden by display="none", and c by visibility:hidden in its style.
    const bool visible[] = {true, true, false, false};
    const char *names[] = {"", "a", "b", "c"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(form->parts[i].name, names[i]);
        EXPECT_EQ(form->parts[i].visible, visible[i]) << i;
    }
}

class SmallSkin : public Skin {
protected:
    void applyBytes(const QByteArray &svg)
    {
        // Each call writes to the same path in the fixture's directory.
        const QString path = dir.filePath("skin.skn");
        ASSERT_TRUE(writeFile(path, svg));
        apply(path);
    }
    // QTemporaryDir removes the directory and its files when the fixture ends.
    QTemporaryDir dir;
};

TEST_F(SmallSkin, ScalesTheViewBoxAndFollowsGroupTransforms)
{
    applyBytes(smallSkin());
    ASSERT_NE(skin->GetSkinObject(&window), nullptr);
    // The 400 x 200 viewBox is drawn into 200 x 100, so the scale is 0.5.
    EXPECT_EQ(window.size(), QSize(200, 100));
    // "a" spans document 100..140 x 50..90: half that in the window.
    EXPECT_EQ(clickAt({55, 30}), QStringList{"a"});
    EXPECT_EQ(clickAt({75, 30}), QStringList{});
    EXPECT_EQ(colourAt({55, 30}), QColor(Qt::red));
    object("b")->Visible(-1);
    // "b" spans window x 60..80 and overlaps "a"; at (65, 30) the later element wins.
    EXPECT_EQ(clickAt({65, 30}), QStringList{"b"});
    EXPECT_EQ(colourAt({65, 30}), QColor(Qt::green));
    object("c")->Visible(-1);
    // "c" repeats "a" shifted 100 document units, so it spans window x 100..120.
    EXPECT_EQ(clickAt({105, 30}), QStringList{"c"});
}

// Buttons named by a <title>, an aria-label and the program; one object
// nobody names, and an overlay over the labelled button.
const char kTitledSkin[] = R"SVG(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="40" viewBox="0 0 100 40">
  <g id="za3dividizuv">
    <rect id="plain" x="60" y="0" width="20" height="20"/>
    <g id="titled" aria-label="Not this"><title>  By
       title </title><rect x="0" y="0" width="20" height="20"/><title>Nor this</title></g>
    <rect id="known" x="0" y="20" width="20" height="20"/>
    <rect id="labelled" aria-label="By label" x="30" y="20" width="20" height="20"/>
    <rect id="cover" aria-label="Cover" x="30" y="20" width="20" height="20" display="none"/>
  </g>
</svg>)SVG";

TEST_F(SmallSkin, TitlesComeFromTheFileElseFromTheProgram)
{
    // "titled" is also given a program title, but a title in the file takes precedence; "plain"
    // gets none and so is not a button.
    skin->setObjectTitles({{"known", "Known"}, {"titled", "Not the program's either"}});
    applyBytes(kTitledSkin);
    // Only titled objects become buttons, in document order. "By title" comes from the first title
    // element with its whitespace trimmed and collapsed, ahead of the aria-label; cover is an
    // overlay, not a button.
    EXPECT_EQ(buttonTitles(), (QStringList{"By title", "Known", "By label"}));

    object("cover")->Visible(-1);
    // Child 2 is "labelled", covered by "cover" once cover is shown.
    QAccessibleInterface *labelled = group()->child(2);
    EXPECT_TRUE(labelled->state().disabled);
    press(labelled);
    EXPECT_EQ(clicks, QStringList{"cover"});

    // A hidden button stays in the tree, hidden, and the ring passes it by.
    object("known")->Visible(0);
    // "known" keeps its index 1 but is reported invisible.
    EXPECT_TRUE(group()->child(1)->state().invisible);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    view()->setFocus(Qt::TabFocusReason);
    // Tab goes from By title straight to By label, passing over the hidden Known.
    EXPECT_EQ(ringed(), "By title");
    QTest::keyClick(view(), Qt::Key_Tab);
    EXPECT_EQ(ringed(), "By label");
}

// A good skin made 50 MB long by a comment after it.
QByteArray bigSkin()
{
    // 50 MiB of 'x' in a comment after the root element.
    return smallSkin() + "<!-- " + QByteArray(50 * 1024 * 1024, 'x') + " -->";
}

QByteArray randomBytes()
{
    QByteArray bytes(4096, '\0');
    // The fixed seed 7 gives the same 4096 bytes on every run.
    QRandomGenerator generator(7);
    for (char &c : bytes)
        c = static_cast<char>(generator.bounded(256));
    return bytes;
}

// what names the case in test output; bytes builds the file, given the path of a picture lying
// outside the skin file.
struct Hostile {
    const char *what;
    std::function<QByteArray(const QString &outside)> bytes;
};

// The small skin with a prolog of its own.
QByteArray withProlog(const QByteArray &prolog, const QString &extra = {})
{
    // Inserts the prolog right after the XML declaration and before the root element.
    return smallSkin(extra).replace("<?xml version=\"1.0\"?>", "<?xml version=\"1.0\"?>" + prolog);
}

const Hostile kHostile[] = {
    {"empty", [](const QString &) { return QByteArray(); }},
    {"random bytes", [](const QString &) { return randomBytes(); }},
    {"plain text", [](const QString &) { return QByteArray("Just some words.\n"); }},
    {"malformed XML", [](const QString &) { return smallSkin("<rect id='x'>"); }},
    {"other XML", [](const QString &) { return QByteArray("<html><g id='za3dividizuv'/></html>"); }},
    {"no such form", [](const QString &) { return smallSkin().replace("za3dividizuv", "other"); }},
    {"form not a group",
     [](const QString &) { return smallSkin("<rect id='za3dividizuv' width='1' height='1'/>").replace("g id=\"za3dividizuv\"", "g id=\"f\""); }},
    {"50 MB", [](const QString &) { return bigSkin(); }},
    {"deep nesting",
     [](const QString &) {
         // 300 nested empty groups inside the form.
         return smallSkin(QString("<g>").repeated(300) + QString("</g>").repeated(300));
     }},
    {"image from a file",
     [](const QString &f) { return smallSkin("<image id='i' width='9' height='9' xlink:href='" + f + "'/>"); }},
    {"image by file URL",
     [](const QString &f) { return smallSkin("<image id='i' width='9' height='9' href='file://" + f + "'/>"); }},
    {"image from the network",
     [](const QString &) { return smallSkin("<image id='i' width='9' height='9' xlink:href='http://example.com/a.png'/>"); }},
    {"use of another file",
     [](const QString &f) { return smallSkin("<use id='u' xlink:href='" + f + "#a'/>"); }},
    {"fill from another file",
     [](const QString &f) { return smallSkin("<rect id='r' width='9' height='9' fill='url(" + f + "#g)'/>"); }},
    {"style import",
     [](const QString &f) { return smallSkin("<style>@import \"" + f + "\";</style>"); }},
    {"style url",
     [](const QString &) { return smallSkin("<style>rect { fill: url( 'http://example.com/p.svg#g') }</style>"); }},
    {"external entity",
     [](const QString &f) {
         // The entity names the outside file and is expanded inside a text element.
         return withProlog("<!DOCTYPE svg [<!ENTITY x SYSTEM \"" + f.toUtf8() + "\">]>", "<text>&x;</text>");
     }},
    {"internal entity",
     [](const QString &) {
         // A purely internal entity must be rejected as well.
         return withProlog("<!DOCTYPE svg [<!ENTITY x \"xx\">]>", "<text>&x;</text>");
     }},
    {"stylesheet instruction",
     [](const QString &f) { return withProlog("<?xml-stylesheet href=\"" + f.toUtf8() + "\"?>"); }},
};

// Makes gtest print a parameter by its description, not as raw bytes.
void PrintTo(const Hostile &hostile, std::ostream *out)
{
    *out << hostile.what;
}

class HostileSkin : public SmallSkin, public ::testing::WithParamInterface<Hostile> {};

// Counterpart of the hostile cases: an inline data image, a local use and a local url(#g) are
// accepted, so each hostile case fails only for what it adds.
TEST_F(SmallSkin, TheHostileCasesAreBuiltOnAGoodSkin)
{
    applyBytes(smallSkin("<image id='i' width='9' height='9' xlink:href='data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg=='/>"
                         "<use id='u' xlink:href='#a'/><style>rect { fill: url(#g) }</style>"));
    EXPECT_NE(skin->GetSkinObject(&window), nullptr);
}

TEST_P(HostileSkin, LeavesTheWindowWithoutAForm)
{
    // A picture outside the skin file that no skin may show.
    QImage outside(9, 9, QImage::Format_RGB32);
    outside.fill(Qt::magenta);
    const QString outsideFile = dir.filePath("outside.png");
    ASSERT_TRUE(outside.save(outsideFile));

    apply(shippedSkin(1));
    ASSERT_NE(skin->GetSkinObject(&window), nullptr);
    // Keeps an object of the working form, to check that it stays callable after the rejection.
    const auto old = object("stop");
    applyBytes(GetParam().bytes(outsideFile));
    EXPECT_EQ(skin->GetSkinObject(&window), nullptr);
    // The rejected file also removes the old view from the window.
    EXPECT_EQ(window.childAt({10, 10}), nullptr);
    old->Visible(0);
    // Neither the rejection nor the old object's call produced a click.
    EXPECT_TRUE(clicks.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Files, HostileSkin, ::testing::ValuesIn(kHostile),
                         [](const ::testing::TestParamInfo<Hostile> &info) {
                             std::string name;
                             // gtest test names may hold only letters, digits and underscores, so
                             // "50 MB" becomes "50_MB".
                             for (const char *c = info.param.what; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST_F(Skin, MissingFileAndDeviceLeaveNoForm)
{
    // A path that does not exist, and a device that never ends.
    for (const QString &file : {QStringLiteral("/nonexistent/skin.skn"), QStringLiteral("/dev/zero")}) {
        // Skin 1 is reapplied before each case, so each case must also clear a working form.
        apply(shippedSkin(1));
        apply(file);
        EXPECT_EQ(skin->GetSkinObject(&window), nullptr) << file.toStdString();
    }
}

} // namespace
