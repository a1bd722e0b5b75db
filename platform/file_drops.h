#ifndef VELLORA_PLATFORM_FILE_DROPS_H
#define VELLORA_PLATFORM_FILE_DROPS_H

#include <functional>
#include <string>

class QMimeData;
class QWidget;

// Files and folders dragged from a file manager onto a window. A drop names
// them as URLs; these take exactly one local path, as the file system's
// bytes, and refuse anything else (several paths, web addresses, text).

// The one local path a drag carries, or empty.
std::string SingleDroppedPath(const QMimeData* data);

// Lets `target` take drops of one path. `wanted` decides when the drag
// enters and while it moves (the pointer shows whether a drop would be
// taken); `dropped` gets the path from the event loop just after the drop,
// guarded like a click handler. A child of
// `target` that takes no drops itself passes them on to it, so a drop
// anywhere on a window reaches the window.
void AcceptPathDrops(QWidget* target, std::function<bool(const std::string& path)> wanted,
                     std::function<void(const std::string& path)> dropped);

#endif
