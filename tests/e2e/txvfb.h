#pragma once
// A virtual X display of the test's own (Xvfb on a free display number, no window manager)
// and the keyboard of an operator at it (xdotool). Without a window manager nobody moves the
// focus: the test gives a window the focus before it types into it.

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

class TXvfb {
public:
    // Starts Xvfb with one screen of that size ("BREITExHOEHExTIEFE"); Laeuft() tells whether
    // that worked, Grund() why not.
    explicit TXvfb(std::string Bildschirm = "1280x1024x24");
    ~TXvfb();
    TXvfb(const TXvfb&) = delete;
    TXvfb& operator=(const TXvfb&) = delete;

    bool Laeuft() const { return m_pid > 0; }
    const std::string& Grund() const { return m_grund; }
    // ":N", for the program's DISPLAY.
    const std::string& Anzeige() const { return m_anzeige; }

    // xdotool with arguments on this display, bounded in time; its output.
    std::string Xdotool(const std::vector<std::string>& Argumente) const;
    // The first visible window whose name matches the pattern, once there is one; empty
    // when none came within the time.
    std::string WarteAufFenster(const std::string& Name,
                                std::chrono::milliseconds Frist = std::chrono::seconds(10)) const;
    // Gives the window the keyboard focus and waits until it has it.
    bool Fokus(const std::string& Fenster) const;
    void Tasten(const std::vector<std::string>& Tasten) const;
    void Tippen(const std::string& TextUtf8) const;
    // Presses and releases one key (an X key name, "F3") through the XTest extension (the
    // library xdotool uses, loaded at run time) and returns the moment the events left for
    // the server, or none without XTest: a process start such as xdotool's would blur the
    // moment of the press by tens of milliseconds.
    std::optional<std::chrono::steady_clock::time_point> TasteJetzt(const std::string& Name) const;
    // The top-level windows as xdotool names them, from the bottom of the stack to its top.
    std::vector<std::string> Stapel() const;
    // A PNG of the window, when ImageMagick's import is there.
    bool Bildschirmfoto(const std::string& Fenster, const std::string& Datei) const;

private:
    void Starten(const std::string& Bildschirm);

    pid_t m_pid = -1;
    std::string m_anzeige;
    std::string m_grund;
};
