#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QResource>
#include <QUiLoader>
#include <QWidget>
#include <algorithm>
#include <map>

#include "core/encoding.h"
#include "core/text.h"
#include "kit/kit.h"
#include "kit/resources_p.h"
#include "session/session_p.h"
#include "system/files.h"

namespace tp {

namespace {

// Load failures, numbered as the loader of resource libraries numbers them.
constexpr int kFileNotFound = 2;
constexpr int kBadFormat = 11;
constexpr int kFirstHandle = 32;

struct Bundle {
    std::string name;
    std::string rccPath;
    QString root;  // ":/tp/<name>"
    std::map<int, std::string> strings;
};

}  // namespace

// The kit's resource bundles, its part of the session. Ending it releases the bundles, so that
// a bundle loaded again after a reset is read from its file, not found under its old root.
struct ResourceRegistry {
    std::map<int, Bundle> bundles;
    int current = 0;
    // Handles are never reused, so a handle kept across FreeResources cannot name another bundle.
    int nextHandle = kFirstHandle;

    ResourceRegistry() = default;
    ResourceRegistry(const ResourceRegistry&) = delete;
    ResourceRegistry& operator=(const ResourceRegistry&) = delete;
    ~ResourceRegistry() { Release(); }

    void Release() {
        for (const auto& [handle, bundle] : bundles) {
            QResource::unregisterResource(QString::fromStdString(bundle.rccPath),
                                          bundle.root.mid(1));
        }
        bundles.clear();
        current = 0;
    }
};

namespace {

ResourceRegistry& Reg() {
    return FirstUse(TheSession().resources);
}

// "Prev32.dll", "prev64.dll", "PREV32" and "prev32" are all the bundle "prev32": lower case,
// without directory or extension; the 64-bit library's name means the same bundle.
std::string BundleName(const std::string& library) {
    std::string name = BaseName(library, "/\\");
    if (const auto dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) {
        name.erase(dot);
    }
    name = Lower(std::move(name));
    if (name == "prev64") name = "prev32";
    return name;
}

bool ValidBundleName(const std::string& name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return IsLetterOrDigit(c) || c == '_' || c == '-';
    });
}

// A string file line: "id=text"; "\n" in the text is a line break (CR LF, as message texts hold
// them), "\\" a backslash. The file is UTF-8; the system keeps ANSI.
std::string UnescapeString(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            if (text[i + 1] == 'n') {
                out += "\r\n";
                ++i;
                continue;
            }
            if (text[i + 1] == '\\') {
                out += '\\';
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return Utf8ToAnsi(out);
}

std::map<int, std::string> ParseStrings(const QByteArray& data) {
    std::map<int, std::string> strings;
    const std::string_view text(data.constData(), static_cast<std::size_t>(data.size()));
    std::size_t pos = 0;
    while (pos < text.size()) {
        auto newline = text.find('\n', pos);
        if (newline == std::string_view::npos) newline = text.size();
        std::string_view line = text.substr(pos, newline - pos);
        pos = newline + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        std::string_view id = line.substr(0, equals);
        while (!id.empty() && IsSpace(id.front())) id.remove_prefix(1);
        while (!id.empty() && IsSpace(id.back())) id.remove_suffix(1);
        if (id.empty() || id.size() > 9 || !std::all_of(id.begin(), id.end(), IsDigit)) {
            continue;  // comments and anything else that is not "number=text"
        }
        strings.emplace(std::stoi(std::string(id)), UnescapeString(line.substr(equals + 1)));
    }
    return strings;
}

const Bundle* Find(int handle) {
    const auto it = Reg().bundles.find(handle);
    return it == Reg().bundles.end() ? nullptr : &it->second;
}

// A file of the bundle's folder, found as named or, failing that, with its name in any letter
// case (resource names are not case-sensitive). `candidates` are tried in order; then, when
// `anyExtension` is given, a file of that base name with whatever extension.
QString FindInFolder(const QString& folder, const std::vector<QString>& candidates,
                     const QString& anyExtension = {}) {
    for (const QString& c : candidates) {
        const QString path = folder + "/" + c;
        if (QFile::exists(path)) return path;
    }
    const QStringList entries = QDir(folder).entryList(QDir::Files);
    for (const QString& c : candidates) {
        for (const QString& entry : entries) {
            if (entry.compare(c, Qt::CaseInsensitive) == 0) return folder + "/" + entry;
        }
    }
    if (!anyExtension.isEmpty()) {
        for (const QString& entry : entries) {
            if (QFileInfo(entry).completeBaseName().compare(anyExtension, Qt::CaseInsensitive) ==
                0) {
                return folder + "/" + entry;
            }
        }
    }
    return {};
}

}  // namespace

int SetResources(const std::string& name) {
    ResourceRegistry& reg = Reg();
    const std::string bundleName = BundleName(name);
    for (const auto& [handle, bundle] : reg.bundles) {
        if (bundle.name == bundleName) {
            reg.current = handle;
            return handle;
        }
    }
    if (!ValidBundleName(bundleName)) return kFileNotFound;

    std::string rccPath;
    for (const std::string& dir : ResourcePath()) {
        const std::string candidate = JoinPath(dir, bundleName + ".rcc");
        if (FileExists(candidate)) {
            rccPath = candidate;
            break;
        }
    }
    if (rccPath.empty()) return kFileNotFound;

    const QString mapRoot = QString::fromStdString("/tp/" + bundleName);
    if (!QResource::registerResource(QString::fromStdString(rccPath), mapRoot)) return kBadFormat;

    Bundle bundle;
    bundle.name = bundleName;
    bundle.rccPath = rccPath;
    bundle.root = ":" + mapRoot;
    if (QFile file(bundle.root + "/strings.txt"); file.open(QIODevice::ReadOnly)) {
        bundle.strings = ParseStrings(file.readAll());
    }
    const int handle = reg.nextHandle++;
    reg.bundles.emplace(handle, std::move(bundle));
    reg.current = handle;
    return handle;
}

void SetResources(int handle) {
    if (handle == 0) {
        Reg().current = 0;
    } else if (Find(handle)) {
        Reg().current = handle;
    }
}

int GetResources() {
    return Reg().current;
}

std::string LoadString(int handle, int id) {
    const Bundle* bundle = Find(handle);
    if (!bundle) return {};
    const auto it = bundle->strings.find(id);
    return it == bundle->strings.end() ? std::string() : it->second;
}

void FreeResources() {
    Reg().Release();
}

QString ResourceRoot(int handle) {
    const Bundle* bundle = Find(handle);
    return bundle ? bundle->root : QString();
}

QImage LoadResourceImage(int handle, const std::string& nameOrId) {
    const Bundle* bundle = Find(handle);
    if (!bundle || nameOrId.empty()) return {};
    const QString name = QString::fromStdString(AnsiToUtf8(nameOrId));
    const QString folder = bundle->root + "/images";
    QString path = FindInFolder(folder, {name, name + ".bmp", name + ".png"}, name);
    // "edit.bmp" also finds the bundle's "edit.png": the name matters, not the file format.
    if (const int dot = name.lastIndexOf('.'); path.isEmpty() && dot > 0) {
        path = FindInFolder(folder, {}, name.left(dot));
    }
    return path.isEmpty() ? QImage() : QImage(path);
}

std::unique_ptr<QWidget> LoadDialogTemplate(int handle, const std::string& name, QWidget* parent) {
    const Bundle* bundle = Find(handle);
    if (!bundle || name.empty()) return nullptr;
    const QString base = QString::fromStdString(AnsiToUtf8(name));
    const QString path = FindInFolder(bundle->root + "/dialogs", {base + ".ui"});
    if (path.isEmpty()) return nullptr;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    EnsureApplication();
    QUiLoader loader;
    std::unique_ptr<QWidget> loaded(loader.load(&file, parent));
    // A template places its controls at fixed positions: its dialog has the template's size
    // and cannot be resized or maximized into empty space.
    if (auto* dialog = qobject_cast<QDialog*>(loaded.get()); dialog && !dialog->layout()) {
        dialog->setFixedSize(dialog->size());
        dialog->setWindowFlag(Qt::WindowMaximizeButtonHint, false);
        dialog->setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, true);
    }
    return loaded;
}

}  // namespace tp
