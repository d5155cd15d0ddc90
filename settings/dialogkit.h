#pragma once
#include "settings/loudnesschoice.h"

#include <QFont>
#include <initializer_list>

class QCheckBox;
class QDoubleSpinBox;
class QRadioButton;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QWidget;

namespace settings {

// The dialogs' font: the system's sans-serif face at 8 pt.
QFont dialogFont();

// An up-down with its value in a read-only edit beside the arrows.
QSpinBox *makeUpDown(int minimum, int maximum, int value, QWidget *parent);
QLineEdit *upDownEdit(QSpinBox *upDown);

// Tab walks the window's controls in the order of its layout, top to
// bottom (a row of a box or grid left to right), and the window opens with
// the first of them in focus.
void tabOrderFromLayout(QWidget *window);

// Centres a window on the screen it is shown on.
void centreOnScreen(QWidget *window);
// Centres a window over its owner, or on the screen when it has none.
void centreOver(QWidget *window, const QWidget *owner);

// Enter presses OK wherever the focus is (a multi-line control keeps its own
// Enter); the other buttons press with Space or a click only.
void makeOkTheDefault(QPushButton *ok, std::initializer_list<QPushButton *> others);

// The "Normalize Option" group both settings dialogs share: a level switch
// with its up-down, the choice of how to normalize ("peak per block" at that
// level, or "loudness" with a target and a true-peak ceiling), and a fade
// switch with the two length up-downs. The jobs fade with or without
// normalization; the dialogs only tie the fade switch to it when the user
// turns normalization off.
struct NormalizeOption {
    struct Captions {
        const char *normalize, *fade, *fadeIn, *fadeOut;
        bool lengthsInOneRow;
    };
    NormalizeOption(const Captions &captions, QWidget *parent);
    NormalizeOption(const NormalizeOption &) = delete;
    NormalizeOption &operator=(const NormalizeOption &) = delete;

    // The change rules; they run whenever a switch changes, also from code.
    void normalizeChanged() const;
    void fadeChanged() const;
    // The loudness controls count only with normalization on and "loudness" chosen.
    void modeChanged() const;
    // Shows both switches as stored: a fade that is on stays shown on (and
    // can be turned off) even with normalization off, as the jobs fade then.
    void showSwitches(bool normalizeOn, bool fadeOn) const;

    LoudnessChoice loudnessChoice() const;
    void showLoudnessChoice(const LoudnessChoice &choice) const;

    QGroupBox *group;
    QCheckBox *normalize;
    QSpinBox *level;
    QRadioButton *peakPerBlock;
    QRadioButton *loudness;
    QDoubleSpinBox *target;  // LUFS
    QDoubleSpinBox *ceiling; // dBTP
    QCheckBox *fade;
    QSpinBox *fadeIn;
    QSpinBox *fadeOut;
};

} // namespace settings
