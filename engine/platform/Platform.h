#pragma once
// Leaving the game: opening an address in the browser or store app, and quitting.
//
// URLs: only http, https, market and mailto addresses open, written in plain ASCII without
// spaces or control characters (percent-encode them) and at most kMaxUrlLength bytes; anything
// else is refused with a log line. The opener runs as a program with the URL as its one
// argument, never through a shell.
//
// Record mode (the default, for headless runs and tests) opens nothing and remembers the last
// accepted URL and how many were accepted. Open mode starts the opener (xdg-open by default).

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

class Platform {
public:
    enum class UrlMode { Record, Open };
    static constexpr std::size_t kMaxUrlLength = 4096;

    static void setUrlMode(UrlMode mode);
    static UrlMode urlMode();
    // The program that Open mode runs, looked up in PATH when it has no slash.
    static void setUrlOpener(std::string program);

    static bool isOpenableUrl(std::string_view url);
    // False when the URL is refused or the opener could not be started (both logged). An opener
    // that starts and then fails is logged when it exits.
    static bool openUrl(std::string_view url);
    static std::string lastOpenedUrl();  // accepted URLs only, in both modes
    static int openedUrlCount();
    static void resetOpenedUrls();

    // The frame loop reads the flag and leaves at the end of the frame.
    static void requestQuit();
    static bool quitRequested();
    static void clearQuitRequest();
};

}  // namespace engine
