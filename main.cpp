// Quilvane: the program's entry point. The application shell comes with the UI foundation;
// until then the program starts a minimal window so that it builds and runs end to end.
#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quilvane"));
    QApplication::setApplicationVersion(QStringLiteral(QUILVANE_VERSION));
    QLabel window(QStringLiteral("Quilvane %1").arg(QStringLiteral(QUILVANE_VERSION)));
    window.setMinimumSize(320, 120);
    window.setAlignment(Qt::AlignCenter);
    window.show();
    return QApplication::exec();
}
