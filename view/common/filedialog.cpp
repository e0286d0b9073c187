#include "view/common/filedialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>

namespace {

// Icons and type names from the entry's kind and name: nothing is opened. Qt's file model asks
// for them on the user-interface thread for every entry it lists, so nothing here may wait.
class NameOnlyIconProvider : public QFileIconProvider {
public:
    using QFileIconProvider::icon;

    QIcon icon(const QFileInfo& info) const override
    {
        if (info.isRoot()) {
            return icon(Drive);
        }
        return icon(info.isDir() ? Folder : File);
    }

    QString type(const QFileInfo& info) const override
    {
        // Qt's own words, so that the column reads as in every other Qt dialog.
        if (info.isDir()) {
            return QCoreApplication::translate("QAbstractFileIconProvider", "Folder");
        }
        const QList<QMimeType> byName = QMimeDatabase().mimeTypesForFileName(info.fileName());
        if (!byName.isEmpty() && !byName.first().comment().isEmpty()) {
            return byName.first().comment();
        }
        const QString suffix = info.suffix();
        return suffix.isEmpty() ? QCoreApplication::translate("QAbstractFileIconProvider", "File")
                                : QCoreApplication::translate("QAbstractFileIconProvider", "%1 File").arg(suffix);
    }
};

QFileIconProvider* TheIconProvider()
{
    // Outlives every dialog and its file model, which keep a plain pointer to it; it holds
    // nothing to free.
    static auto* const provider = new NameOnlyIconProvider;
    return provider;
}

}  // namespace

void KeepFromReadingFiles(QFileDialog& dialog)
{
    // The desktop's dialog would list the folder its own way: only Qt's takes the limits.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setIconProvider(TheIconProvider());
    // Devices, FIFOs and sockets are no files to open or save (Qt leaves them out unless asked).
    dialog.setFilter(dialog.filter() & ~QDir::System);
}

QString AskFilePath(QWidget* owner, bool save, const QString& start, const QString& filter)
{
    QFileDialog dialog(owner, QString(), start, filter);
    KeepFromReadingFiles(dialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}
