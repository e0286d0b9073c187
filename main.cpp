// Quilvane: the program's entry point.
#include "app/pendrelhelper.h"
#include "application/tessavaneapp.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(QUILVANE_VERSION));
    // The trace-log plug-in is bound before the application object runs and released only after
    // it has ended, when no thread logs any more.
    GetPendrelHelper().Load();
    int exitCode = 0;
    {
        CTessavaneApp theApp;
        exitCode = theApp.Run();
    }
    GetPendrelHelper().Release();
    return exitCode;
}
