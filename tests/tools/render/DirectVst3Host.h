#pragma once

#include "RenderHost.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <public.sdk/source/common/memorystream.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <optional>
#include <vector>

namespace quorvane::render
{
// The built module driven as a validator drives it, with no framework hosting in between: its
// factory, its component and edit controller connected to each other, the controller's own
// normalised values read back directly, and the edits the controller reports to the host kept.
class DirectVst3Host
{
public:
    using ParamID = Steinberg::Vst::ParamID;

    struct Edit
    {
        ParamID id;
        double value;
    };

    DirectVst3Host()
    {
        juce::Array<juce::File> modules;
        builtPluginBundle().getChildFile ("Contents").findChildFiles (modules, juce::File::findFiles, true, "*.so");
        if (modules.isEmpty() || ! library.open (modules.getFirst().getFullPathName()))
        {
            error = "no module in " + builtPluginBundle().getFullPathName();
            return;
        }

        using EntryFunction = bool (*) (void*);
        using FactoryFunction = Steinberg::IPluginFactory* (*) ();
        const auto entry = reinterpret_cast<EntryFunction> (library.getFunction ("ModuleEntry"));
        const auto getFactory = reinterpret_cast<FactoryFunction> (library.getFunction ("GetPluginFactory"));
        if (entry == nullptr || getFactory == nullptr || ! entry (library.getNativeHandle()))
        {
            error = "the module's entry points failed";
            return;
        }
        entered = true;

        factory = Steinberg::owned (getFactory());
        for (Steinberg::int32 i = 0; factory != nullptr && i < factory->countClasses(); ++i)
        {
            Steinberg::PClassInfo info;
            if (factory->getClassInfo (i, &info) == Steinberg::kResultOk && juce::String (info.category) == kVstAudioEffectClass)
                create (info.cid, component);
        }

        Steinberg::TUID controllerId;
        if (component == nullptr || component->initialize (&hostApplication) != Steinberg::kResultOk
            || component->getControllerClassId (controllerId) != Steinberg::kResultOk)
        {
            error = "no component";
            return;
        }
        create (controllerId, controller);
        if (controller == nullptr || controller->initialize (&hostApplication) != Steinberg::kResultOk)
        {
            error = "no edit controller";
            return;
        }

        componentConnection = Steinberg::FUnknownPtr<Steinberg::Vst::IConnectionPoint> (component);
        controllerConnection = Steinberg::FUnknownPtr<Steinberg::Vst::IConnectionPoint> (controller);
        if (componentConnection != nullptr && controllerConnection != nullptr)
        {
            componentConnection->connect (controllerConnection);
            controllerConnection->connect (componentConnection);
        }
        controller->setComponentHandler (&handler);
    }

    ~DirectVst3Host()
    {
        if (controller != nullptr)
            controller->setComponentHandler (nullptr);
        if (componentConnection != nullptr && controllerConnection != nullptr)
        {
            componentConnection->disconnect (controllerConnection);
            controllerConnection->disconnect (componentConnection);
        }
        componentConnection = nullptr;
        controllerConnection = nullptr;
        if (controller != nullptr)
            controller->terminate();
        if (component != nullptr)
            component->terminate();
        controller = nullptr;
        component = nullptr;
        factory = nullptr;
        if (entered)
            if (const auto exit = reinterpret_cast<bool (*)()> (library.getFunction ("ModuleExit")))
                exit();
    }

    bool isLoaded() const { return controller != nullptr && error.isEmpty(); }

    Steinberg::Vst::IEditController& editController() { return *controller; }

    // The parameter the host lists under title, with what the host is told about it.
    std::optional<Steinberg::Vst::ParameterInfo> findParameter (const juce::String& title) const
    {
        for (Steinberg::int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Steinberg::Vst::ParameterInfo info {};
            if (controller->getParameterInfo (i, info) == Steinberg::kResultOk
                && juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (info.title))) == title)
                return info;
        }
        return std::nullopt;
    }

    // The component's state, as a host saves it.
    Steinberg::IPtr<Steinberg::MemoryStream> saveState()
    {
        auto stream = Steinberg::owned (new Steinberg::MemoryStream());
        component->getState (stream);
        return stream;
    }

    // A saved state given back to the component, then to the edit controller, as a host restores
    // it; whether the component took it (the controller's answer is the SDK's "not implemented").
    bool restoreState (Steinberg::MemoryStream& stream)
    {
        stream.seek (0, Steinberg::IBStream::kIBSeekSet, nullptr);
        const auto restored = component->setState (&stream) == Steinberg::kResultOk;
        stream.seek (0, Steinberg::IBStream::kIBSeekSet, nullptr);
        controller->setComponentState (&stream);
        return restored;
    }

    // The values the controller reported as edits (performEdit), oldest first.
    std::vector<Edit>& edits() { return handler.edits; }

    juce::String error;

private:
    template <typename Interface>
    void create (const Steinberg::TUID classId, Steinberg::IPtr<Interface>& result)
    {
        void* object = nullptr;
        if (factory->createInstance (classId, Interface::iid, &object) == Steinberg::kResultOk)
            result = Steinberg::owned (static_cast<Interface*> (object));
    }

    // Lives as long as the host: its counts are not kept.
    struct ComponentHandler final : Steinberg::Vst::IComponentHandler
    {
        Steinberg::tresult PLUGIN_API beginEdit (ParamID) override { return Steinberg::kResultOk; }
        Steinberg::tresult PLUGIN_API performEdit (ParamID id, Steinberg::Vst::ParamValue value) override
        {
            edits.push_back ({ id, value });
            return Steinberg::kResultOk;
        }
        Steinberg::tresult PLUGIN_API endEdit (ParamID) override { return Steinberg::kResultOk; }
        Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32) override { return Steinberg::kResultOk; }

        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override
        {
            QUERY_INTERFACE (iid, object, Steinberg::FUnknown::iid, Steinberg::Vst::IComponentHandler)
            QUERY_INTERFACE (iid, object, Steinberg::Vst::IComponentHandler::iid, Steinberg::Vst::IComponentHandler)
            *object = nullptr;
            return Steinberg::kNoInterface;
        }
        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }

        std::vector<Edit> edits;
    };

    juce::DynamicLibrary library;
    bool entered = false;
    Steinberg::Vst::HostApplication hostApplication;
    ComponentHandler handler;
    Steinberg::IPtr<Steinberg::IPluginFactory> factory;
    Steinberg::IPtr<Steinberg::Vst::IComponent> component;
    Steinberg::IPtr<Steinberg::Vst::IEditController> controller;
    Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> componentConnection, controllerConnection;
};
} // namespace quorvane::render
