/*
 * Builds and runs the MP3 settings dialog from the settings file: a quality preset, a bit-rate
 * slider, sample-rate and mode lists, an output folder and the shared normalize block. The
 * constructor builds each group, lays the groups out and wires the change rules. Every
 * non-spontaneous show reloads the controls through FormShow, and OK writes them through save
 * before accepting. The slider and the sample-rate list hold positions into the tables below,
 * which FormShow and save translate to and from stored kbit/s and Hz. The preset buttons and the
 * stored preset text are tied by their shared order in presets_ and PresetTexts.
 */
#include "settings/mp3settings.h"

#include "platform/errors.h"
#include "settings/dialogkit.h"
#include "settings/inifile.h"
#include "settings/selectdir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace {

// kbit/s per track-bar position.
constexpr int BitRates[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
// Hz per sample-rate list item.
constexpr int SampleRates[] = {48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 6000};
// Same order as presets_, so an index into one picks the matching entry in the other. FormShow
// compares the stored text exactly, so any other spelling selects no preset.
const char *const PresetTexts[] = {"High quality", "Low quality", "Customer"};

// The position of value in table, or -1.
template <std::size_t N>
int indexOf(const int (&table)[N], int value)
{
    const auto it = std::find(std::begin(table), std::end(table), value);
    // Example: indexOf(BitRates, 128) gives 12 and indexOf(SampleRates, 44100) gives 1. A value
    // not in the table, such as 100, gives -1, which callers check before using it.
    return it == std::end(table) ? -1 : int(it - std::begin(table));
}

} // namespace

Tfm_mp3settings::Tfm_mp3settings(QWidget *parent)
    : QDialog(parent),
      suibtn_ok(new QPushButton(QStringLiteral("OK"), this)),
      suibtn_default(new QPushButton(QStringLiteral("Default"), this)),
      suibtn_cancel(new QPushButton(QStringLiteral("Cancel"), this)),
      normalizeOption_({"Normalize To:", "Enable Fade  In/Out", "Fade in Length", "Fade Out Length", true}, this)
{
    // The public fields alias widgets owned by normalizeOption_, so both names reach the same
    // controls; nothing here creates them a second time.
    suiGroupBox1 = normalizeOption_.group;
    suicb_mp3norm = normalizeOption_.normalize;
    up_mp3norm = normalizeOption_.level;
    suirb_mp3peak = normalizeOption_.peakPerBlock;
    suirb_mp3loudness = normalizeOption_.loudness;
    up_mp3target = normalizeOption_.target;
    up_mp3ceiling = normalizeOption_.ceiling;
    suicb_mp3fade = normalizeOption_.fade;
    up_mp3fadein = normalizeOption_.fadeIn;
    up_mp3fadeout = normalizeOption_.fadeOut;
    setWindowTitle(QStringLiteral("MP3 settings"));
    setFont(settings::dialogFont());
    // Taller than the older dialog's 378 by the row of the loudness choice.
    setFixedSize(353, 402);
    // The groups must exist before the layouts below, which add them by pointer.
    buildGeneral();
    buildBitrate();
    buildMode();
    buildDirectory();

    auto *band = new QHBoxLayout;
    band->addWidget(suigb_bitrate, 1);
    band->addWidget(suigb_mode, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *button : {suibtn_ok, suibtn_default, suibtn_cancel})
        buttons->addWidget(button);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 8);
    layout->setSpacing(4);
    layout->addWidget(suirg_general);
    layout->addLayout(band);
    layout->addWidget(suigb_outputdirectory);
    layout->addWidget(suiGroupBox1);
    layout->addStretch();
    layout->addLayout(buttons);
    // Runs only once every widget sits in the layout, since the tab order follows it.
    settings::tabOrderFromLayout(this);
    settings::makeOkTheDefault(suibtn_ok, {suibtn_default, suibtn_cancel, suibtn_electdirectory});

    connectRules();
    // valueChanged is not emitted for the slider's starting position 0, so the label is filled by
    // hand once. It reads 0 KBits until FormShow or Default moves the slider.
    suiTbr_bitrateChange();
}

void Tfm_mp3settings::buildGeneral()
{
    suirg_general = new QGroupBox(QStringLiteral("General"), this);
    // The three buttons share the group box as parent, so Qt keeps at most one checked. None is
    // checked until FormShow finds a stored preset or Default picks one.
    suirb_high_quality = new QRadioButton(QStringLiteral("Encode with high quality (reduce speed)"), suirg_general);
    suirb_low_quality = new QRadioButton(QStringLiteral("Encode with low quality"), suirg_general);
    suirb_customer = new QRadioButton(QStringLiteral("Customer quality"), suirg_general);
    presets_ = {suirb_high_quality, suirb_low_quality, suirb_customer};
    auto *layout = new QVBoxLayout(suirg_general);
    layout->setContentsMargins(8, 2, 8, 4);
    layout->setSpacing(0);
    for (QRadioButton *preset : presets_)
        layout->addWidget(preset);
}

void Tfm_mp3settings::buildBitrate()
{
    suigb_bitrate = new QGroupBox(QStringLiteral("Bit rate"), this);
    lbl_currnet_bitrate = new QLabel(QStringLiteral("Current bit rate:"), suigb_bitrate);
    lbl_bitrate = new QLabel(suigb_bitrate);
    suiTbr_bitrate = new QSlider(Qt::Horizontal, suigb_bitrate);
    // One slider step per table entry: positions 0 to 17 for the 18 bit rates, so the slider's
    // value is always a valid BitRates index.
    suiTbr_bitrate->setRange(0, int(std::size(BitRates)) - 1);
    // A page click moves one entry, the same as an arrow key.
    suiTbr_bitrate->setPageStep(1);
    suiTbr_bitrate->setTickPosition(QSlider::TicksBelow);
    suiTbr_bitrate->setTickInterval(1);

    // Room for the widest value, so the label never pushes the band wider.
    lbl_bitrate->setMinimumWidth(lbl_bitrate->fontMetrics().horizontalAdvance(QStringLiteral("320 KBits")));

    auto *current = new QHBoxLayout;
    current->setSpacing(6);
    current->addWidget(lbl_currnet_bitrate);
    current->addWidget(lbl_bitrate, 1);
    auto *layout = new QGridLayout(suigb_bitrate);
    layout->setContentsMargins(4, 2, 4, 4);
    layout->setVerticalSpacing(0);
    // Row 0 holds the current-rate text across both columns and row 1 the slider. Rows 2 and 3
    // hold the scale ends: the left end in column 0, the right end right-aligned in column 1.
    layout->addLayout(current, 0, 0, 1, 2);
    layout->addWidget(suiTbr_bitrate, 1, 0, 1, 2);
    const char *const ends[][2] = {{"Poor quality", "high quality"}, {"Small file", "Big file"}};
    for (int row = 0; row < 2; ++row) {
        layout->addWidget(new QLabel(QString::fromLatin1(ends[row][0]), suigb_bitrate), row + 2, 0);
        layout->addWidget(new QLabel(QString::fromLatin1(ends[row][1]), suigb_bitrate), row + 2, 1,
                          Qt::AlignRight);
    }
}

void Tfm_mp3settings::buildMode()
{
    suigb_mode = new QGroupBox(QStringLiteral("Mode"), this);
    suicb_samplerate = new QComboBox(suigb_mode);
    // Items read like 44100HZ and keep SampleRates' order, so a list index is also a table index.
    for (int rate : SampleRates)
        suicb_samplerate->addItem(QString::number(rate) + QStringLiteral("HZ"));
    suicb_mode = new QComboBox(suigb_mode);
    suicb_mode->addItems({QStringLiteral("mono"), QStringLiteral("stereo")});
    auto *layout = new QGridLayout(suigb_mode);
    layout->setContentsMargins(4, 2, 4, 4);
    layout->setHorizontalSpacing(4);
    layout->addWidget(new QLabel(QStringLiteral("Sample rate"), suigb_mode), 0, 0);
    layout->addWidget(suicb_samplerate, 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("Mode"), suigb_mode), 1, 0);
    layout->addWidget(suicb_mode, 1, 1);
    // Both lists start with no selection. FormShow fills them only from values it recognizes, and
    // save writes 0 for a sample rate that is still unselected.
    for (QComboBox *list : {suicb_samplerate, suicb_mode})
        list->setCurrentIndex(-1);
}

void Tfm_mp3settings::buildDirectory()
{
    suigb_outputdirectory = new QGroupBox(QStringLiteral("Output directory"), this);
    suied_directory = new QLineEdit(suigb_outputdirectory);
    // Read-only, so the folder changes only through the chooser.
    suied_directory->setReadOnly(true);
    suibtn_electdirectory = new QPushButton(QStringLiteral("Select directory"), suigb_outputdirectory);
    auto *layout = new QHBoxLayout(suigb_outputdirectory);
    layout->setContentsMargins(6, 2, 6, 4);
    layout->addWidget(suied_directory, 1);
    layout->addWidget(suibtn_electdirectory);
}

void Tfm_mp3settings::connectRules()
{
    for (QRadioButton *preset : presets_)
        connect(preset, &QRadioButton::toggled, this, [this, preset](bool on) {
            // toggled fires both for the button losing its check and for the one gaining it, so
            // only the gaining button runs the rule.
            if (on)
                presetSelected(preset);
        });
    connect(suiTbr_bitrate, &QSlider::valueChanged, this, &Tfm_mp3settings::suiTbr_bitrateChange);
    connect(suibtn_ok, &QPushButton::clicked, this, &Tfm_mp3settings::suibtn_okClick);
    connect(suibtn_default, &QPushButton::clicked, this, &Tfm_mp3settings::suibtn_defaultClick);
    // Cancel closes without writing; the next showing reloads from the file.
    connect(suibtn_cancel, &QPushButton::clicked, this, &Tfm_mp3settings::reject);
    connect(suibtn_electdirectory, &QPushButton::clicked, this, &Tfm_mp3settings::suibtn_electdirectoryClick);
}

void Tfm_mp3settings::presetSelected(QRadioButton *preset)
{
    // Only suirb_customer enables the encoder controls. The two fixed presets grey them out but
    // keep their values, which save still writes.
    const bool custom = preset == suirb_customer;
    for (QWidget *encoder : {static_cast<QWidget *>(suicb_samplerate), static_cast<QWidget *>(suicb_mode),
                             static_cast<QWidget *>(suiTbr_bitrate)})
        encoder->setEnabled(custom);
}

void Tfm_mp3settings::suiTbr_bitrateChange()
{
    // Maps slider position to label text: position 12 gives "128 KBits", position 0 gives "0
    // KBits".
    lbl_bitrate->setText(QString::number(BitRates[suiTbr_bitrate->value()]) + QStringLiteral(" KBits"));
}

int Tfm_mp3settings::selectedPreset() const
{
    // Returns the first checked button in presets_ order; Qt's exclusivity allows at most one.
    const auto it = std::find_if(presets_.begin(), presets_.end(),
                                 [](const QRadioButton *preset) { return preset->isChecked(); });
    return it == presets_.end() ? -1 : int(it - presets_.begin());
}

void Tfm_mp3settings::showEvent(QShowEvent *event)
{
    // Spontaneous shows come from the window system, such as a restore after minimizing. Skipping
    // them keeps unsaved edits, while each show or exec from the program centres the dialog and
    // reloads it.
    if (!event->spontaneous()) {
        settings::centreOnScreen(this);
        FormShow();
    }
    QDialog::showEvent(event);
}

void Tfm_mp3settings::FormShow()
{
    namespace key = settings::key;
    const settings::TIniFile ini;
    suied_directory->setText(ini.read(key::Mp3Dir));
    // A missing key shows what the jobs use: stereo, the high-quality preset,
    // 44,100 Hz and the encoder's own bit rate.
    const int mode = ini.read(key::Mp3Mode);
    // Only 0 (mono) and 1 (stereo) match list items; any other stored number leaves the list
    // empty.
    suicb_mode->setCurrentIndex(mode == 0 || mode == 1 ? mode : -1);
    // The mode is read twice with different fallbacks. A stored mode returns the same value both
    // times, so the results differ only when the key is missing. In that case save skips the mode
    // while the list still shows the key's fallback index, so the key stays missing.
    modeLeftToJobs_ = mode != ini.read(key::Mp3Mode, key::Mp3NormalizeJobMode);
    // The fallback is the high-quality preset's text, so a missing key checks that button.
    const QString preset = ini.read(key::Mp3QuickMode, QString::fromLatin1(PresetTexts[0]));
    normalizeOption_.showSwitches(ini.read(key::Mp3Normalize), ini.read(key::Mp3Fade));
    up_mp3norm->setValue(ini.read(key::Mp3NormalizeSize));
    up_mp3fadein->setValue(ini.read(key::Mp3FadeIn));
    up_mp3fadeout->setValue(ini.read(key::Mp3FadeOut));
    normalizeOption_.showLoudnessChoice(settings::readLoudnessChoice(ini, settings::Mp3LoudnessKeys));
    const auto named = std::find(std::begin(PresetTexts), std::end(PresetTexts), preset);
    if (named != std::end(PresetTexts)) {
        // PresetTexts and presets_ share their order, so the text's position picks its button.
        QRadioButton *button = presets_[std::size_t(named - std::begin(PresetTexts))];
        button->setChecked(true);
        // Called directly because setChecked on a button that is already checked emits no toggled,
        // and the encoder controls' enabled state must still match the preset.
        presetSelected(button);
    }
    // Values outside the tables leave their controls as they are.
    const int rate = indexOf(SampleRates, ini.read(key::Mp3SampleRate));
    if (rate >= 0)
        suicb_samplerate->setCurrentIndex(rate);
    // setValue emits valueChanged when the position changes, which renews the label; a stored rate
    // missing from the table leaves both slider and label alone.
    const int position = indexOf(BitRates, ini.read(key::Mp3Bitrate));
    if (position >= 0)
        suiTbr_bitrate->setValue(position);
}

void Tfm_mp3settings::suibtn_defaultClick()
{
    // Default only fills the controls; nothing reaches the settings file until OK, and the output
    // folder is left as it is.
    suirb_customer->setChecked(true);
    presetSelected(suirb_customer);
    // 44,100 Hz is list item 1, 128 kbit/s is slider position 12, and index 1 of the mode list is
    // stereo.
    suicb_samplerate->setCurrentIndex(indexOf(SampleRates, 44100));
    suicb_mode->setCurrentIndex(1);
    suiTbr_bitrate->setValue(indexOf(BitRates, 128));
    suicb_mp3norm->setChecked(true);
    normalizeOption_.normalizeChanged();
    suicb_mp3fade->setChecked(true);
    normalizeOption_.fadeChanged();
    // The spin values come from the keys' own fallbacks, the same values a missing key reads.
    up_mp3norm->setValue(settings::key::Mp3NormalizeSize.fallback);
    up_mp3fadein->setValue(settings::key::Mp3FadeIn.fallback);
    up_mp3fadeout->setValue(settings::key::Mp3FadeOut.fallback);
    normalizeOption_.showLoudnessChoice(settings::LoudnessChoice());
}

void Tfm_mp3settings::suibtn_electdirectoryClick()
{
    // Without a chooser set through setDirectoryChooser, the button does nothing.
    if (chooser_)
        chooseDirectoryInto(chooser_, suied_directory);
}

void Tfm_mp3settings::save()
{
    namespace key = settings::key;
    settings::TIniFile ini;
    ini.write(key::Mp3Dir, suied_directory->text());
    // A missing mode is stereo for the encode job but joint stereo for the
    // normalize job; "stereo" left as shown keeps both.
    if (!modeLeftToJobs_ || suicb_mode->currentIndex() != key::Mp3Mode.fallback)
        ini.write(key::Mp3Mode, suicb_mode->currentIndex());
    ini.write(key::Mp3Normalize, suicb_mp3norm->isChecked());
    ini.write(key::Mp3NormalizeSize, up_mp3norm->value());
    ini.write(key::Mp3Fade, suicb_mp3fade->isChecked());
    ini.write(key::Mp3FadeIn, up_mp3fadein->value());
    ini.write(key::Mp3FadeOut, up_mp3fadeout->value());
    const int preset = selectedPreset();
    // With no preset checked, the stored preset text is left untouched.
    if (preset >= 0)
        ini.write(key::Mp3QuickMode, QString::fromLatin1(PresetTexts[preset]));
    // Stored as kbit/s rather than as a position: position 12 writes 128.
    ini.write(key::Mp3Bitrate, BitRates[suiTbr_bitrate->value()]);
    const int rate = suicb_samplerate->currentIndex();
    // An unselected list writes 0. No SampleRates entry matches 0, so the next FormShow leaves the
    // list as it is.
    ini.write(key::Mp3SampleRate, rate >= 0 ? SampleRates[rate] : 0);
    settings::writeLoudnessChoice(ini, settings::Mp3LoudnessKeys, normalizeOption_.loudnessChoice());
}

void Tfm_mp3settings::suibtn_okClick()
{
    // A failed write stops at its key and leaves the dialog open. It goes to
    // the error handler from here: thrown on, it would cross Qt's event dispatch.
    try {
        // Keys written before a failing one stay written; returning keeps the dialog open so OK
        // can be pressed again.
        save();
    } catch (const settings::SettingsWriteError &) {
        platform::reportError();
        return;
    }
    // Reached only when every write succeeded.
    accept();
}
