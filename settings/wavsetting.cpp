/*
 * Builds and runs the WAV decode settings dialog from the settings file: an output folder, a
 * two-way output format choice and the shared normalize block. The constructor aliases the
 * normalize block's widgets, builds the two groups and wires the buttons. Every non-spontaneous
 * show reloads all controls through FormShow, and OK writes them through save before accepting.
 * FormShow and save share formatLeftToJob_, so a format key missing from the file stays missing
 * unless the user picks the other format.
 */
#include "settings/wavsetting.h"

#include "platform/errors.h"
#include "settings/dialogkit.h"
#include "settings/inifile.h"
#include "settings/selectdir.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The stored text for normalize on; save writes "no" for off. FormShow treats any other text as
// off unless a stored CD-quality format turns the switch on.
const QString Yes = QStringLiteral("yes");
// The format key's own fallback text, used both as the CD-quality value written and as the value
// tested on reading.
const QString CdQuality = QString::fromLatin1(settings::key::WavFormat.fallback);

} // namespace

Tfm_wavsettings::Tfm_wavsettings(QWidget *parent)
    : QDialog(parent),
      suibtn_select_dir(new QPushButton(QStringLiteral("OK"), this)),
      suibtn_select_cancel(new QPushButton(QStringLiteral("Cancel"), this)),
      normalizeOption_({"Normalize To:  ", "Enable Fade In/Out", "Fade In Length", "Fade Out Length", false}, this)
{
    // The public fields alias widgets owned by normalizeOption_, so both names reach the same
    // controls.
    suiGroupBox2 = normalizeOption_.group;
    suicb_normalize = normalizeOption_.normalize;
    up_normalize = normalizeOption_.level;
    suirb_peak = normalizeOption_.peakPerBlock;
    suirb_loudness = normalizeOption_.loudness;
    up_target = normalizeOption_.target;
    up_ceiling = normalizeOption_.ceiling;
    suicb_fade = normalizeOption_.fade;
    ud_fadein = normalizeOption_.fadeIn;
    ud_fadeout = normalizeOption_.fadeOut;
    setWindowTitle(QStringLiteral("WAVE settings"));
    setFont(settings::dialogFont());
    // Taller than the older dialog's 317 by the row of the loudness choice.
    setFixedSize(312, 341);
    buildDirectory();
    buildFormat();

    auto *buttons = new QHBoxLayout;
    // OK sits at the left and Cancel at the right, with the stretch between them.
    buttons->addWidget(suibtn_select_dir);
    buttons->addStretch();
    buttons->addWidget(suibtn_select_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 8);
    layout->setSpacing(6);
    layout->addWidget(suiCheckGroup1);
    layout->addWidget(suiRadioGroup1);
    layout->addWidget(suiGroupBox2);
    layout->addStretch();
    layout->addLayout(buttons);
    settings::tabOrderFromLayout(this);
    settings::makeOkTheDefault(suibtn_select_dir, {suibtn_select_cancel, suibtn_wavdir});

    connect(suibtn_wavdir, &QPushButton::clicked, this, &Tfm_wavsettings::suibtn_wavdirClick);
    connect(suibtn_select_dir, &QPushButton::clicked, this, &Tfm_wavsettings::suibtn_select_dirClick);
    // Cancel closes without writing; the next showing reloads from the file.
    connect(suibtn_select_cancel, &QPushButton::clicked, this, &Tfm_wavsettings::reject);
}

void Tfm_wavsettings::buildDirectory()
{
    suiCheckGroup1 = new QGroupBox(QStringLiteral("Output Directory"), this);
    suiedt_output_dir = new QLineEdit(suiCheckGroup1);
    // Read-only, so only the chooser changes the folder.
    suiedt_output_dir->setReadOnly(true);
    suibtn_wavdir = new QPushButton(QStringLiteral("Select directory"), suiCheckGroup1);
    auto *layout = new QGridLayout(suiCheckGroup1);
    layout->setContentsMargins(6, 2, 6, 4);
    layout->setVerticalSpacing(2);
    layout->addWidget(new QLabel(QStringLiteral("Directory to save wave file"), suiCheckGroup1), 0, 0, 1, 2);
    layout->addWidget(suiedt_output_dir, 1, 0);
    layout->addWidget(suibtn_wavdir, 1, 1);
}

void Tfm_wavsettings::buildFormat()
{
    suiRadioGroup1 = new QGroupBox(QStringLiteral("Output format"), this);
    // Both buttons share the group box as parent, so Qt keeps at most one checked; FormShow always
    // checks one.
    suirb_decode_cd_quality =
        new QRadioButton(QStringLiteral("Decode MP3s to CD quality(for burn Audio CD)"), suiRadioGroup1);
    suirb_decode_suited = new QRadioButton(QStringLiteral("Decode MP3s to best suited format"), suiRadioGroup1);
    auto *layout = new QVBoxLayout(suiRadioGroup1);
    layout->setContentsMargins(4, 2, 4, 4);
    layout->setSpacing(0);
    layout->addWidget(suirb_decode_cd_quality);
    layout->addWidget(suirb_decode_suited);
}

void Tfm_wavsettings::showEvent(QShowEvent *event)
{
    // Spontaneous shows, such as a restore after minimizing, keep unsaved edits; every other show
    // centres the dialog and reloads it.
    if (!event->spontaneous()) {
        settings::centreOnScreen(this);
        FormShow();
    }
    QDialog::showEvent(event);
}

void Tfm_wavsettings::FormShow()
{
    namespace key = settings::key;
    const settings::TIniFile ini;
    suiedt_output_dir->setText(ini.read(key::WavDir));
    // The decode job reads the format once per file with "CD quality" as the
    // default, but per block with none, and a stored "CD quality" normalizes
    // every block. The switch shows what the job does.
    const QString format = ini.read(key::WavFormat);
    const QString formatPerBlock = ini.read(key::WavFormat, QString());
    // Example: with no format stored, format is CdQuality and formatPerBlock is empty, so the flag
    // is set. A stored value reads the same both times and clears the flag.
    formatLeftToJob_ = format != formatPerBlock;
    // The switch shows on when normalize is stored as yes, or when the format is actually stored
    // as CdQuality. A missing format cannot turn it on, since formatPerBlock is then empty.
    normalizeOption_.showSwitches(ini.read(key::WavNormalize) == Yes || formatPerBlock == CdQuality,
                                  ini.read(key::WavFade));
    up_normalize->setValue(ini.read(key::WavNormalizeSize));
    ud_fadein->setValue(ini.read(key::WavFadeIn));
    ud_fadeout->setValue(ini.read(key::WavFadeOut));
    normalizeOption_.showLoudnessChoice(settings::readLoudnessChoice(ini, settings::WavLoudnessKeys));
    (format == CdQuality ? suirb_decode_cd_quality : suirb_decode_suited)->setChecked(true);
}

void Tfm_wavsettings::suibtn_wavdirClick()
{
    // With no chooser set, the button does nothing.
    if (chooser_)
        chooseDirectoryInto(chooser_, suiedt_output_dir);
}

void Tfm_wavsettings::save()
{
    namespace key = settings::key;
    settings::TIniFile ini;
    ini.write(key::WavDir, suiedt_output_dir->text());
    // Normalize is stored as the text yes or no, while fade below is written as a bool.
    ini.write(key::WavNormalize, suicb_normalize->isChecked() ? Yes : QStringLiteral("no"));
    ini.write(key::WavNormalizeSize, up_normalize->value());
    // Written as "CD quality", a missing format would normalize every block.
    if (!formatLeftToJob_ || !suirb_decode_cd_quality->isChecked())
        ini.write(key::WavFormat, suirb_decode_cd_quality->isChecked() ? CdQuality : QStringLiteral("suited"));
    ini.write(key::WavFade, suicb_fade->isChecked());
    ini.write(key::WavFadeIn, ud_fadein->value());
    ini.write(key::WavFadeOut, ud_fadeout->value());
    settings::writeLoudnessChoice(ini, settings::WavLoudnessKeys, normalizeOption_.loudnessChoice());
}

void Tfm_wavsettings::suibtn_select_dirClick()
{
    // A failed write stops at its key and leaves the dialog open. It goes to
    // the error handler from here: thrown on, it would cross Qt's event dispatch.
    try {
        // Keys written before a failing one stay written, and the dialog stays open.
        save();
    } catch (const settings::SettingsWriteError &) {
        platform::reportError();
        return;
    }
    // Reached only after every key is written.
    accept();
}
