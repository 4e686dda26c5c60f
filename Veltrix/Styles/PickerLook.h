// The toolkit's file and folder pickers in the theme's colours. The pickers draw from the
// toolkit's palette, not from the theme: left alone they show the plain style's light palette, on
// which this style's light text disappears (and their path bar is white whatever the palette).
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>

class QQuickItem;
class QQuickWindow;

namespace veltrix::styles {

// Gives every picker open in the window the application's palette (the theme's colours, so a
// picker opened after a change of theme takes the new ones) and its path bar the text-field look.
void DressPickers(QQuickWindow* window);

// Dresses the picker each time it opens; the picker is a file or folder dialog of the toolkit
// (its window is its `parentWindow`). The follower made for it is the picker's child.
QObject* DressWhenShown(QObject* picker);

// The same for a picker declared in a view: `PickerLook { picker: folderDialog }`.
class PickerLook : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* picker READ Picker WRITE SetPicker NOTIFY pickerChanged)
public:
    explicit PickerLook(QObject* parent = nullptr) : QObject(parent) {}
    QObject* Picker() const { return picker_; }
    void SetPicker(QObject* picker);

signals:
    void pickerChanged();

private slots:
    void DressIfShown();

private:
    QPointer<QObject> picker_;
};

}  // namespace veltrix::styles
