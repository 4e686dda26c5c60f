#include "server/CoreRadioServerManager.h"

#include <cstdio>

CoreRadioServerManager::CoreRadioServerManager(CoreRadio& root) : _root(root) {}

CoreRadioServerManager::~CoreRadioServerManager() = default;

void CoreRadioServerManager::Execute(const std::list<std::string>& arguments) {
    std::fputs("The headless network server is not available in this build\n", stderr);
}
