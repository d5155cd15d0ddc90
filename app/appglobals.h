#pragma once
#include <QString>
#include <atomic>

// The program's version, shown by the About box.
inline QString ProgramVersion;

// The error handler is closing the program; the close asks nothing.
inline std::atomic<bool> ClosingOnError{false};

// The manual, as the help viewer is started.
inline const QString HelpCommandLine = QStringLiteral("hh help\\zo3&rev.chm");
// The manual's page about Sonvera: the home page of a build that names none.
inline const QString AboutSonveraSection = QStringLiteral("about-sonvera");

// Sonvera's home page as the build names it (cmake -DSONVERA_HOME_PAGE=...),
// else empty; opened by the About box, the "web" skin button and "Web site".
inline const QString HomePageAddress = QStringLiteral(SONVERA_HOME_PAGE);
// What those three start: the home page, or the installed manual's "About
// Sonvera", never an address that leads nowhere.
inline QString homePageCommandLine()
{
    if (!HomePageAddress.isEmpty())
        return QStringLiteral("explorer ") + HomePageAddress;
    return HelpCommandLine + QStringLiteral("::/index.html#") + AboutSonveraSection;
}

// Sonvera's support address, shown by the About box.
inline const QString SupportMailAddress = QStringLiteral("support@sonvera.example");
