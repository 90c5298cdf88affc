#pragma once

#include <public.sdk/source/vst/vstparameters.h>

namespace quorvane
{
// A parameter of the SDK's container by its index; none for an index it does not hold. The
// container's own getParameterByIndex throws for such an index, into the host, and copies the
// parameter's smart pointer (its conditional with nullptr), whose count the SDK's FObject keeps
// racily on Linux, while hosts read parameters on two threads at once (the one answering a restart
// of ours beside their own).
namespace detail
{
    // The container's list, as a class derived from it may name it.
    struct ParameterListAccess : Steinberg::Vst::ParameterContainer
    {
        static constexpr auto list = &ParameterListAccess::params;
    };
} // namespace detail

inline Steinberg::Vst::Parameter* parameterByIndex (const Steinberg::Vst::ParameterContainer& container, Steinberg::int32 index)
{
    const auto* parameters = container.*detail::ParameterListAccess::list;
    if (parameters == nullptr || index < 0 || static_cast<std::size_t> (index) >= parameters->size())
        return nullptr;

    return (*parameters)[static_cast<std::size_t> (index)].get();
}
} // namespace quorvane
