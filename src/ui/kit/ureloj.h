#pragma once
// Analogue clock of the main window; reads the application's clock.

#include <QWidget>

class TDTAnalogClock : public QWidget
{
    Q_OBJECT
public:
    explicit TDTAnalogClock(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {96, 96}; }

protected:
    void paintEvent(QPaintEvent *) override;
};
