#pragma once
// One step of a wizard: a caption with a coloured bar below it, drawn active or inactive.

#include <QColor>
#include <QString>
#include <QWidget>

class CWizardStepLabel : public QWidget {
    Q_OBJECT

public:
    static constexpr int kBarTop = 18;
    static constexpr int kBarHeight = 18;

    explicit CWizardStepLabel(QWidget* parent = nullptr);

    // The window class exists once per program; true when it exists or was registered.
    static bool RegisterWindowClass();

    // Set by the owner.
    QString caption;
    QColor activeColor = QColor(0, 0, 255);
    int active = 0;

    // Takes the parent's font and shows the caption (when the label is placed).
    void PreSubclassWindow();

    QColor TextColor() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
