/*
 * Reads request parameters from untyped pointer slots; a null array yields an empty text or 0.
 */
#include <cstdint>

#include "net/comm.h"
#include "platform/toolkit/ptr_array.h"

std::wstring ParamText(dui::CStdPtrArray* params, int index) {
    const auto* text = params ? static_cast<const std::wstring*>(params->GetAt(index)) : nullptr;
    return text ? *text : std::wstring();
}

long long ParamInt(dui::CStdPtrArray* params, int index) {
    // The slot's pointer value is itself the number, so nothing is dereferenced.
    return params ? static_cast<long long>(reinterpret_cast<std::intptr_t>(params->GetAt(index))) : 0;
}
