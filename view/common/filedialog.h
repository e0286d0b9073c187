#pragma once
// The program's file dialogs. Every one is Qt's own widget dialog, never the desktop's, with two
// limits that keep it from reading files to list them: it names a file's type from the file's
// name alone (Qt's default provider reads a file's first bytes when its name says nothing, and
// /proc/kmsg, or any file whose read waits, then stops the user interface for good), and its
// list holds folders and regular files only (no device, FIFO or socket is a file to open or save).

#include <QString>

class QFileDialog;
class QWidget;

// Asks for a file to save (save) or to open, starting in start: a folder, or a folder and a
// proposed file name. The chosen path, empty when cancelled. Saving asks before overwriting a
// file; opening takes only a file that exists.
QString AskFilePath(QWidget* owner, bool save, const QString& start, const QString& filter);

// Gives a file dialog the limits above; AskFilePath's dialogs have them.
void KeepFromReadingFiles(QFileDialog& dialog);
