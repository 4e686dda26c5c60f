/*
 * Passes a parameter change to the listeners and defines the destructor out of line.
 */
#include "interfaces/ICoreRadioSource.h"

ICoreRadioSource::~ICoreRadioSource() = default;

void ICoreRadioSource::NotifyParamChangedListeners(ParamsChangedType type) {
    paramsChangeListeners.Notify(&ICoreRadioSourceParamsChangeListener::OnParamsChanged, type);
}
