#pragma once
// Internal to the toolkit: not part of its API.

#include <QImage>
#include <QString>
#include <memory>
#include <string>

class QWidget;

// Resource bundles: Qt binary resource files (<name>.rcc) found on the resource path. A bundle
// holds strings (strings.txt: "id=text" lines), images, cursors and .ui dialog templates whose
// controls are found by objectName "id<N>". A library name given with ".dll" (e.g. "Prev32.dll")
// means the bundle of that name in lower case without the extension.
namespace tp {

// Loads a bundle once per name and makes it current. Returns its handle; a value below 32 means
// it could not be loaded (and the current bundle is unchanged).
int SetResources(const std::string& name);
// Makes an earlier handle current again (0: none).
void SetResources(int handle);
int GetResources();                          // the current bundle's handle, 0 when none
std::string LoadString(int handle, int id);  // "" when missing
void FreeResources();                        // unloads every bundle; the current one becomes none

// Resource root of a bundle (":/tp/<name>"), "" for an unknown handle.
QString ResourceRoot(int handle);
// An image of the bundle by name ("edit", "edit.bmp") or numeric id; null image when missing.
QImage LoadResourceImage(int handle, const std::string& nameOrId);
// A dialog from a .ui template of the bundle; null when missing.
std::unique_ptr<QWidget> LoadDialogTemplate(int handle, const std::string& name,
                                            QWidget* parent = nullptr);

}  // namespace tp
