#pragma once

#include <QtQml/qqmlregistration.h>

#include "Veltrix/ViewModels/MainRadioViewModel.h"

// The receiver pane's view model as the views' QML knows it (its library is no QML module of its
// own): the pane's views type their view model with it, so that a misspelt member is an error of
// qmllint and the QML compiler instead of a silent undefined.
struct MainRadioViewModelForeign {
    Q_GADGET
    QML_FOREIGN(MainRadioViewModel)
    QML_NAMED_ELEMENT(MainRadioViewModel)
    QML_UNCREATABLE("made by the dock factory and the receiver panes")
};
