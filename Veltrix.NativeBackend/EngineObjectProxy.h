#pragma once

// Proxies over the engine's devices and receivers, which the engine keeps: never owning, made for
// one call from the address the engine gave. Their methods are generated from the entry lists, one
// per flat entry of the class, under the entry's name without the class prefix; each passes its
// arguments through in the entry's flat form and returns the entry's result (a text as
// std::optional<std::string>), after raising an argument the engine refused.

#include <type_traits>

#include "EngineCall.h"
#include "EngineProxy.h"
#include "coreradiobackend.h"

namespace veltrix::native {

template <typename Derived>
class EngineObjectProxy : public EngineProxy<Derived> {
public:
    static void DeleteEngineObject(void*) {}

protected:
    explicit EngineObjectProxy(void* address) : EngineProxy<Derived>(address, false) {}

    template <typename Entry, typename... A>
    auto Invoke(Entry entry, A... arguments) const {
        if constexpr (std::is_void_v<decltype(entry(this->Address(), arguments...))>) {
            entry(this->Address(), arguments...);
            Checked();
        } else {
            return Checked(entry(this->Address(), arguments...));
        }
    }
};

}  // namespace veltrix::native
