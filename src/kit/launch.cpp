#include <QDesktopServices>
#include <QProcess>
#include <QStringList>
#include <QUrl>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>

#include "core/text.h"
#include "kit/kit.h"
#include "kit/launch_p.h"
#include "session/session_p.h"
#include "system/files.h"

namespace tp {

namespace {

std::vector<std::string> SplitWords(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// The file an editor command names: everything after the program, as one argument, since a
// path may hold blanks ("EDIT.COM My Report.txt"); one pair of quotes around it is dropped.
// A name that starts with "-" is made "./-..." so that the editor cannot take it for an option.
std::string EditedFile(const std::string& commandLine) {
    const auto programEnd = commandLine.find_first_of(" \t", commandLine.find_first_not_of(" \t"));
    std::string file = programEnd == std::string::npos
                           ? std::string()
                           : Trim(commandLine.substr(programEnd), " \t");
    if (file.size() >= 2 && file.front() == '"' && file.back() == '"')
        file = file.substr(1, file.size() - 2);
    if (!file.empty() && file.front() == '-') file = "./" + file;
    return file;
}

// The program and arguments that stand for the editor: the user's editor with its own
// arguments, or the desktop's handler.
std::vector<std::string> EditorCommand() {
    for (const char* name : {"VISUAL", "EDITOR"}) {
        auto words = SplitWords(GetEnv(name));
        if (!words.empty()) return words;
    }
    return {"xdg-open"};
}

// The words as a log line; a word with blanks or quotes is shown quoted, so that the line tells
// where each argument ends.
std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    for (const auto& word : words) {
        if (!text.empty()) text += ' ';
        if (!word.empty() && word.find_first_of(" \t\"\\") == std::string::npos) {
            text += word;
            continue;
        }
        text += '"';
        for (const char c : word) {
            if (c == '"' || c == '\\') text += '\\';
            text += c;
        }
        text += '"';
    }
    return text;
}

// "Printpos.hlp" gives "Printpos.html": the page of that name on the resource path, "" when
// there is none.
std::string HelpPage(const std::string& helpFile) {
    const std::string stem = std::filesystem::path(helpFile).stem().string();
    if (stem.empty()) return {};
    for (const std::string& dir : ResourcePath()) {
        const std::string page = JoinPath(dir, stem + ".html");
        if (FileExists(page)) return page;
    }
    return {};
}

}  // namespace

bool WinExec(const std::string& commandLine, ShowState) {
    std::vector<std::string> words = SplitWords(commandLine);
    if (words.empty()) return false;
    const std::string program = Upper(words.front());
    if (program == "EDIT.COM" || program == "EDIT") {
        std::vector<std::string> editor = EditorCommand();
        if (const std::string file = EditedFile(commandLine); !file.empty()) editor.push_back(file);
        words = std::move(editor);
    }
    TheSession().launchLog.push_back(Joined(words));
    if (!IsInteractive()) return true;

    QStringList arguments;
    for (auto it = words.begin() + 1; it != words.end(); ++it)
        arguments << QString::fromLocal8Bit(it->c_str());
    if (QProcess::startDetached(QString::fromLocal8Bit(words.front().c_str()), arguments))
        return true;
    MsgAlert("Cannot start " + words.front() + ".", "Program not started");
    return false;
}

void SetHelpFile(const std::string& name) {
    TheSession().helpFile = name;
}

std::string GetHelpFile() {
    return TheSession().helpFile;
}

bool HelpTopic(int topic) {
    const std::string page = HelpPage(TheSession().helpFile);
    if (page.empty()) {
        MsgAlert("The help file " + TheSession().helpFile + " was not found.", "Help");
        return false;
    }
    const std::string entry = page + "#" + std::to_string(topic);
    TheSession().launchLog.push_back(entry);
    if (!IsInteractive()) return true;
    QUrl url = QUrl::fromLocalFile(QString::fromLocal8Bit(page.c_str()));
    url.setFragment(QString::number(topic));
    if (QDesktopServices::openUrl(url)) return true;
    // Without a browser the help is still there to be read: the person is told where.
    MsgInfo("No web browser could be started to show the help. It is the page\r\n" + entry, "Help");
    return false;
}

const std::vector<std::string>& LaunchLog() {
    return TheSession().launchLog;
}

void ClearLaunchLog() {
    TheSession().launchLog.clear();
}

}  // namespace tp
