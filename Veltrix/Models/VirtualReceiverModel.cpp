#include "Veltrix/Models/VirtualReceiverModel.h"
