/*
 * Builds the pieces the settings dialogs share: a font, read-only integer up-downs, half-decibel
 * spin boxes, helpers for tab order, centring and the default button, and the NormalizeOption
 * group. The NormalizeOption constructor lays its controls out in a grid and connects the
 * normalize, fade and loudness toggles to normalizeChanged, fadeChanged and modeChanged, which
 * enable or disable the controls that depend on them. normalizeChanged runs modeChanged and, when
 * normalization is off, clears fade and runs fadeChanged. showSwitches and showLoudnessChoice set
 * stored values and then call the same rules, so the enabled states match even when no toggle
 * fires.
 */
#include "settings/dialogkit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>

namespace settings {

QFont dialogFont()
{
    // The SansSerif style hint lets Qt's font matching fall back to some sans-serif face when no
    // family has this exact name.
    QFont font(QStringLiteral("Sans Serif"), 8);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QSpinBox *makeUpDown(int minimum, int maximum, int value, QWidget *parent)
{
    auto *upDown = new QSpinBox(parent);
    upDown->setRange(minimum, maximum);
    upDown->setSingleStep(1);
    upDown->setWrapping(false);
    upDown->setValue(value);
    // With the edit read-only, the value changes only by stepping with the arrows or keys, never
    // by typing.
    upDownEdit(upDown)->setReadOnly(true);
    return upDown;
}

QLineEdit *upDownEdit(QSpinBox *upDown)
{
    // Finds the line edit the spin box creates as its child.
    return upDown->findChild<QLineEdit *>();
}

namespace {

// "loudness" stands a little in from "Normalize To:", as one of its choices.
constexpr int LoudnessIndent = 20;

// Decibels typed or stepped by half a decibel, shown to a tenth.
QDoubleSpinBox *makeDecibels(double minimum, double maximum, double value, const char *unit, QWidget *parent)
{
    auto *box = new QDoubleSpinBox(parent);
    // Decimals are set before range and value, since a QDoubleSpinBox rounds its range and value
    // to its decimals; a value of -18.04 would show as -18.0.
    box->setDecimals(1);
    box->setRange(minimum, maximum);
    box->setSingleStep(0.5);
    box->setValue(value);
    // Shows a value as, for example, "-18.0 LUFS".
    box->setSuffix(QLatin1Char(' ') + QLatin1String(unit));
    return box;
}

QHBoxLayout *row(int indent, std::initializer_list<QWidget *> widgets)
{
    // The layout has no parent; the grid owns it once it is added with addLayout.
    auto *layout = new QHBoxLayout;
    layout->setSpacing(4);
    layout->addSpacing(indent);
    for (QWidget *widget : widgets)
        layout->addWidget(widget);
    // The trailing stretch packs the widgets to the left after the indent.
    layout->addStretch(1);
    return layout;
}

// Walks depth-first in the order itemAt returns the items: a nested layout is walked in place, and
// a widget's own layout (a group box's, say) is walked right after that widget, so its children
// follow it.
void collectTabStops(const QLayout &layout, QWidgetList &stops)
{
    for (int i = 0; i < layout.count(); ++i) {
        QLayoutItem *item = layout.itemAt(i);
        if (const QLayout *inner = item->layout()) {
            collectTabStops(*inner, stops);
            continue;
        }
        QWidget *widget = item->widget();
        if (!widget)
            continue;
        // StrongFocus and WheelFocus include the TabFocus bit; widgets with NoFocus or ClickFocus,
        // such as labels, are left out.
        if (widget->focusPolicy() & Qt::TabFocus)
            stops << widget;
        if (const QLayout *own = widget->layout())
            collectTabStops(*own, stops);
    }
}

void centreIn(QWidget *window, const QRect &area)
{
    // Keeps the window's size and centres it in the area; a 400x300 window in a 1920x1040 area at
    // the origin lands at (760, 370).
    window->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window->size(), area));
}

} // namespace

void tabOrderFromLayout(QWidget *window)
{
    QWidgetList stops;
    if (const QLayout *layout = window->layout())
        collectTabStops(*layout, stops);
    // Chains each stop to the next; with zero or one stop nothing is chained.
    for (qsizetype i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops[i - 1], stops[i]);
    if (!stops.isEmpty())
        stops.first()->setFocus();
}

void centreOnScreen(QWidget *window)
{
    // With no screen of its own and no primary screen, the window stays where it is.
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (screen)
        centreIn(window, screen->availableGeometry());
}

void centreOver(QWidget *window, const QWidget *owner)
{
    // Centres over the owner's whole top-level window, even when the owner is a child widget; a
    // hidden owner falls back to the screen.
    if (owner && owner->isVisible())
        centreIn(window, owner->window()->geometry());
    else
        centreOnScreen(window);
}

void makeOkTheDefault(QPushButton *ok, std::initializer_list<QPushButton *> others)
{
    // A QDialog makes an auto-default button the default when it takes focus, so clearing
    // autoDefault on every button, OK included, keeps Enter on OK wherever the focus is.
    for (QPushButton *button : others)
        button->setAutoDefault(false);
    ok->setAutoDefault(false);
    ok->setDefault(true);
}

NormalizeOption::NormalizeOption(const Captions &captions, QWidget *parent)
    : group(new QGroupBox(QStringLiteral("Normalize Option"), parent)),
      normalize(new QCheckBox(QString::fromLatin1(captions.normalize), group)),
      level(makeUpDown(50, 100, 98, group)),
      peakPerBlock(new QRadioButton(QStringLiteral("peak per block"), group)),
      loudness(new QRadioButton(QStringLiteral("loudness"), group)),
      target(makeDecibels(LoudnessChoice::MinTarget, LoudnessChoice::MaxTarget, LoudnessChoice().target, "LUFS",
                          group)),
      ceiling(makeDecibels(LoudnessChoice::MinCeiling, LoudnessChoice::MaxCeiling, LoudnessChoice().ceiling,
                           "dBTP", group)),
      fade(new QCheckBox(QString::fromLatin1(captions.fade), group)),
      fadeIn(makeUpDown(1, 20, 10, group)),
      fadeOut(makeUpDown(1, 20, 20, group))
{
    auto *layout = new QGridLayout(group);
    layout->setContentsMargins(6, 2, 6, 4);
    layout->setVerticalSpacing(2);
    // The two ways span the group, so their width leaves the fade columns alone.
    const int columns = captions.lengthsInOneRow ? 4 : 2;
    // Spanning columns+1 carries both rows across the stretch column too.
    layout->addLayout(row(0, {normalize, peakPerBlock, level}), 0, 0, 1, columns + 1);
    layout->addLayout(row(LoudnessIndent, {loudness, target, ceiling}), 1, 0, 1, columns + 1);
    layout->addWidget(fade, 2, 0, 1, 2);
    // With lengthsInOneRow, fade out sits in row 3 at columns 2 and 3 beside fade in; otherwise it
    // sits in row 4 at columns 0 and 1, below it.
    const int outRow = captions.lengthsInOneRow ? 3 : 4;
    const int outColumn = captions.lengthsInOneRow ? 2 : 0;
    layout->addWidget(new QLabel(QString::fromLatin1(captions.fadeIn), group), 3, 0);
    layout->addWidget(fadeIn, 3, 1);
    layout->addWidget(new QLabel(QString::fromLatin1(captions.fadeOut), group), outRow, outColumn);
    layout->addWidget(fadeOut, outRow, outColumn + 1);
    // The stretch goes to the first unused column (4 or 2), so extra width lands there and not in
    // the label and up-down columns.
    layout->setColumnStretch(columns, 1);
    // A QButtonGroup is exclusive by default, so checking one radio button unchecks the other.
    auto *modes = new QButtonGroup(group);
    modes->addButton(peakPerBlock);
    modes->addButton(loudness);
    // The initial check comes before the connections, so construction runs none of the change
    // rules and every control starts enabled until a rule runs.
    peakPerBlock->setChecked(true);

    // The lambdas capture this with group as the context, so a connection ends when the group is
    // destroyed; with copying deleted, this cannot point at a copy.
    QObject::connect(normalize, &QCheckBox::toggled, group, [this] { normalizeChanged(); });
    QObject::connect(fade, &QCheckBox::toggled, group, [this] { fadeChanged(); });
    // In the exclusive pair, any change of mode toggles loudness, so this one connection covers
    // both buttons.
    QObject::connect(loudness, &QRadioButton::toggled, group, [this] { modeChanged(); });
}

void NormalizeOption::normalizeChanged() const
{
    const bool on = normalize->isChecked();
    level->setEnabled(on);
    fade->setEnabled(on);
    modeChanged();
    // Unchecking fade emits toggled only when fade was checked; the explicit fadeChanged also
    // covers a fade that was already off. Turning normalization on leaves fade as it is.
    if (!on) {
        fade->setChecked(false);
        fadeChanged();
    }
}

void NormalizeOption::modeChanged() const
{
    const bool on = normalize->isChecked();
    peakPerBlock->setEnabled(on);
    loudness->setEnabled(on);
    target->setEnabled(on && loudness->isChecked());
    ceiling->setEnabled(on && loudness->isChecked());
}

void NormalizeOption::showSwitches(bool normalizeOn, bool fadeOn) const
{
    // setChecked emits toggled only on a change, so each rule is called explicitly as well.
    normalize->setChecked(normalizeOn);
    normalizeChanged();
    fade->setChecked(fadeOn);
    fadeChanged();
    // With normalization off and fade stored on, normalizeChanged first disables and clears fade;
    // fade is then checked again and its lengths enabled, and this line keeps the switch enabled
    // so it can be turned off.
    fade->setEnabled(normalizeOn || fadeOn);
}

LoudnessChoice NormalizeOption::loudnessChoice() const
{
    // Values come back as shown, already rounded to one decimal and clamped to range.
    return {loudness->isChecked(), target->value(), ceiling->value()};
}

void NormalizeOption::showLoudnessChoice(const LoudnessChoice &choice) const
{
    (choice.loudness ? loudness : peakPerBlock)->setChecked(true);
    // setValue clamps a stored value into the box's range.
    target->setValue(choice.target);
    ceiling->setValue(choice.ceiling);
    // Called explicitly because checking a button that is already checked emits no toggled signal.
    modeChanged();
}

void NormalizeOption::fadeChanged() const
{
    // An up-down and its read-only edit are one widget here, so they switch together.
    fadeIn->setEnabled(fade->isChecked());
    fadeOut->setEnabled(fade->isChecked());
}

} // namespace settings
