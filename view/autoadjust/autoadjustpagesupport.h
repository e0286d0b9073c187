#pragma once
// What the auto-adjust wizard's pages and dialogs share: the modal wait dialog that runs their
// display jobs, the operation-log line for every display of the adjustment, the placement of a
// control in dialog units, and the seams tests replace (wait job, message box).

#include "view/connection/connectdialogmessagebox.h"

#include <QRect>
#include <QString>

#include <functional>
#include <string_view>

class CAutoAdjustment;
class CDialogBase;
class QPushButton;
class QWidget;

// Runs job on the worker of a modal CWaitDialog with parent (may be null) and returns its result.
using AutoAdjustWaitJob = std::function<int(QWidget* parent, std::function<int()> job)>;
int RunAutoAdjustWaitJob(QWidget* parent, std::function<int()> job);
// Makes CAutoAdjustment::RunInWaitDialog use the modal wait dialog (once per process).
void InstallAutoAdjustWaitRunner();

// One operation-log line for every selected display of the adjustment.
void LogAdjustmentDisplays(const CAutoAdjustment& adjustment, int level, std::string_view text, const char* source,
                           int line);

// Places control id of dialog at a rectangle given in dialog units of its font.
void PlaceControlDlu(CDialogBase& dialog, int id, int x, int y, int cx, int cy);
// Sets a button's text broken into lines at blanks so that every line fits its width, as a
// multi-line button of the template shows it.
void SetWrappedButtonText(QPushButton& button, const QString& text);
QRect DluToPixels(const CDialogBase& dialog, int x, int y, int cx, int cy);
