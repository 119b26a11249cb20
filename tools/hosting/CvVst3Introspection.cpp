/*
 * Reads VST3 details by two routes. Class entries and parameters come from the bundle: its binary
 * is found and opened, and its factory is asked directly or made to create a separate component
 * and controller. Buses, programs, latency and tail come from the component inside a running JUCE
 * instance. Small owning wrappers release each interface reference at the end of its scope, and
 * they are declared after the module so that they go before its library is closed. Failures give
 * an empty result or -1.
 */
#include "tools/hosting/CvVst3Introspection.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <cstring>
#include <utility>

namespace
{
    // JUCE calls visitVST3Client only for a VST3 instance, so other formats leave the pointer
    // null. The pointer is borrowed from the instance: callers do not release it and must not keep
    // it longer than the instance.
    Steinberg::Vst::IComponent* getComponent (juce::AudioPluginInstance& instance)
    {
        struct Visitor : public juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
            Steinberg::Vst::IComponent* component = nullptr;
        };

        Visitor visitor;
        instance.getExtensions (visitor);
        return visitor.component;
    }

    // Owns one reference obtained through queryInterface.
    template <typename Interface>
    struct QueriedInterface
    {
        // A null object is accepted and leaves the wrapper empty, so the result of getComponent()
        // can be passed in unchecked. A successful queryInterface has already added the reference
        // that the destructor gives back.
        explicit QueriedInterface (Steinberg::FUnknown* object)
        {
            void* result = nullptr;

            if (object != nullptr && object->queryInterface (Interface::iid, &result) == Steinberg::kResultOk)
                pointer = static_cast<Interface*> (result);
        }

        ~QueriedInterface()
        {
            if (pointer != nullptr)
                pointer->release();
        }

        // A copy would release the same reference a second time.
        QueriedInterface (const QueriedInterface&) = delete;
        QueriedInterface& operator= (const QueriedInterface&) = delete;

        Interface* operator->() const noexcept { return pointer; }
        explicit operator bool() const noexcept { return pointer != nullptr; }

        Interface* pointer = nullptr;
    };

    juce::String fromString128 (const Steinberg::Vst::String128 text)
    {
        // The text is read up to its terminating zero; the cast only bridges two 16-bit character
        // types.
        return juce::String (
            juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
    }

    juce::String fromChars (const char* text, size_t maxLength)
    {
        // A fixed-size field filled to its last byte has no terminator, so the length is limited
        // to the field's size.
        return juce::String::fromUTF8 (text, (int) strnlen (text, maxLength));
    }

    // One reference to an object the module's factory made.
    template <typename Interface>
    struct CreatedObject
    {
        CreatedObject() = default;
        // Takes over the reference that createInstance returned and adds none of its own.
        explicit CreatedObject (Interface* object)
            : pointer (object)
        {
        }
        // The source is emptied so that only the new owner releases the object.
        CreatedObject (CreatedObject&& other) noexcept
            : pointer (std::exchange (other.pointer, nullptr))
        {
        }
        CreatedObject& operator= (CreatedObject&&) = delete;
        CreatedObject (const CreatedObject&) = delete;

        ~CreatedObject()
        {
            if (pointer != nullptr)
                pointer->release();
        }

        Interface* operator->() const noexcept { return pointer; }
        Interface* get() const noexcept { return pointer; }
        bool operator== (std::nullptr_t) const noexcept { return pointer == nullptr; }
        bool operator!= (std::nullptr_t) const noexcept { return pointer != nullptr; }

        Interface* pointer = nullptr;
    };

    // The module's factory, entered through the module's own entry point.
    struct ModuleFactory
    {
        // A missing binary, a failed open or a missing symbol each leave the factory null, which
        // callers must check before create(). Only GetPluginFactory is called here, not the
        // module's initialisation, so a hosted instance has to have entered the module already.
        explicit ModuleFactory (const juce::File& bundle)
        {
            const auto binary = CvVst3Introspection::findModuleBinary (bundle);

            if (binary == juce::File() || ! library.open (binary.getFullPathName()))
                return;

            using GetFactory = Steinberg::IPluginFactory* (*) ();

            if (auto getFactory = reinterpret_cast<GetFactory> (library.getFunction ("GetPluginFactory")))
                factory = getFactory();
        }

        // This body runs before the library member is destroyed, so the factory's code is still
        // loaded when it is released.
        ~ModuleFactory()
        {
            if (factory != nullptr)
                factory->release();
        }

        // Needs a non-null factory. An unknown class or an unsupported interface gives an empty
        // object.
        template <typename Interface>
        CreatedObject<Interface> create (const Steinberg::TUID classId) const
        {
            void* object = nullptr;

            if (factory->createInstance (classId, Interface::iid, &object) != Steinberg::kResultOk)
                return {};

            return CreatedObject<Interface> (static_cast<Interface*> (object));
        }

        juce::DynamicLibrary library;
        Steinberg::IPluginFactory* factory = nullptr;
    };

    juce::String toHex (const Steinberg::TUID id)
    {
        juce::String hex;

        // The byte goes through uint8 because a TUID holds chars, which may be signed: 0xE5 would
        // otherwise widen to ffffffe5. Padding keeps 0x0A as "0A", so 16 bytes always give 32
        // digits.
        for (int i = 0; i < 16; ++i)
            hex << juce::String::toHexString ((int) (juce::uint8) id[i]).paddedLeft ('0', 2).toUpperCase();

        return hex;
    }
}

// A path that is already a file is returned as it is. For a bundle Foo.vst3 the first choice is
// Contents/x86_64-linux/Foo.so.
juce::File CvVst3Introspection::findModuleBinary (const juce::File& bundle)
{
    if (bundle.existsAsFile())
        return bundle;

    const auto contents = bundle.getChildFile ("Contents");
    const auto preferred =
        contents.getChildFile ("x86_64-linux").getChildFile (bundle.getFileNameWithoutExtension() + ".so");

    if (preferred.existsAsFile())
        return preferred;

    // Covers other architectures and bundles whose library has another name; the first match in
    // directory order wins.
    for (const auto& folder : contents.findChildFiles (juce::File::findDirectories, false, "*-linux"))
        for (const auto& library : folder.findChildFiles (juce::File::findFiles, false, "*.so"))
            return library;

    return {};
}

std::optional<CvVst3Introspection::ClassInfo> CvVst3Introspection::readClassInfo (const juce::File& bundle)
{
    ModuleFactory module (bundle);

    if (module.factory == nullptr)
        return std::nullopt;

    auto* factory = module.factory;
    Steinberg::PFactoryInfo factoryInfo;
    factory->getFactoryInfo (&factoryInfo);
    // The second factory interface is optional. It is a further reference to the same factory,
    // released before the module's own.
    QueriedInterface<Steinberg::IPluginFactory2> factory2 (factory);

    std::optional<ClassInfo> result;
    juce::String controllerClassId;

    // The loop runs to the end even once the effect is found, because the controller's entry may
    // follow it.
    for (Steinberg::int32 i = 0; i < factory->countClasses(); ++i)
    {
        Steinberg::PClassInfo info;

        if (factory->getClassInfo (i, &info) != Steinberg::kResultOk)
            continue;

        // The controller is the first one listed in the factory; the component is not asked which
        // one it uses.
        if (std::strcmp (info.category, kVstComponentControllerClass) == 0 && controllerClassId.isEmpty())
            controllerClassId = toHex (info.cid);

        // Only the first audio effect class is reported.
        if (std::strcmp (info.category, kVstAudioEffectClass) != 0 || result.has_value())
            continue;

        ClassInfo classInfo;
        classInfo.classId = toHex (info.cid);
        classInfo.name = fromChars (info.name, sizeof (info.name));
        classInfo.factoryVendor = fromChars (factoryInfo.vendor, sizeof (factoryInfo.vendor));

        Steinberg::PClassInfo2 info2;

        // Without the newer interface the vendor, version, subcategories and SDK version stay
        // empty; the factory's vendor is filled in either way.
        if (factory2 && factory2->getClassInfo2 (i, &info2) == Steinberg::kResultOk)
        {
            classInfo.vendor = fromChars (info2.vendor, sizeof (info2.vendor));
            classInfo.version = fromChars (info2.version, sizeof (info2.version));
            classInfo.subCategories = fromChars (info2.subCategories, sizeof (info2.subCategories));
            classInfo.sdkVersion = fromChars (info2.sdkVersion, sizeof (info2.sdkVersion));
        }

        result = classInfo;
    }

    // Set after the loop: with the effect at index 0 and the controller at index 1, the id was
    // still empty when the effect was read.
    if (result.has_value())
        result->controllerClassId = controllerClassId;

    return result;
}

// Walks a component and controller through create, initialize, connect, read, disconnect and
// terminate. Only the first audio effect class is used, and the list stays empty if one of the
// steps before reading fails, except that a missing connection point merely skips connecting.
juce::Array<CvVst3Introspection::ParameterInfo> CvVst3Introspection::readParameters (const juce::File& bundle)
{
    juce::Array<ParameterInfo> parameters;
    ModuleFactory module (bundle);

    if (module.factory == nullptr)
        return parameters;

    for (Steinberg::int32 i = 0; i < module.factory->countClasses(); ++i)
    {
        Steinberg::PClassInfo info;

        if (module.factory->getClassInfo (i, &info) != Steinberg::kResultOk
            || std::strcmp (info.category, kVstAudioEffectClass) != 0)
            continue;

        // Declared after the module, so it is released while the library is still open, on the
        // early return too.
        auto component = module.create<Steinberg::Vst::IComponent> (info.cid);

        if (component == nullptr || component->initialize (nullptr) != Steinberg::kResultOk)
            return parameters;

        Steinberg::TUID controllerId {};
        // A component that names no controller class gives an empty controller, and so no
        // parameters.
        auto controller = component->getControllerClassId (controllerId) == Steinberg::kResultOk
                              ? module.create<Steinberg::Vst::IEditController> (controllerId)
                              : CreatedObject<Steinberg::Vst::IEditController> {};

        // terminate() below is reached only for a controller whose initialize() succeeded.
        if (controller != nullptr && controller->initialize (nullptr) == Steinberg::kResultOk)
        {
            // JUCE's controller learns its parameters from the component it
            // is connected to.
            QueriedInterface<Steinberg::Vst::IConnectionPoint> componentPoint (component.get());
            QueriedInterface<Steinberg::Vst::IConnectionPoint> controllerPoint (controller.get());

            if (componentPoint && controllerPoint)
            {
                // Each side is told of the other, since messages may pass both ways; this must
                // come before the parameters are counted.
                componentPoint->connect (controllerPoint.pointer);
                controllerPoint->connect (componentPoint.pointer);
            }

            for (Steinberg::int32 index = 0; index < controller->getParameterCount(); ++index)
            {
                Steinberg::Vst::ParameterInfo vstInfo {};

                // A parameter that cannot be read is skipped, so a position in the result can
                // differ from the controller's index; use the id to identify one.
                if (controller->getParameterInfo (index, vstInfo) != Steinberg::kResultOk)
                    continue;

                ParameterInfo parameter;
                // VST3 ids are unsigned 32-bit values, so ids from 0x80000000 on appear negative
                // here.
                parameter.id = (int) vstInfo.id;
                parameter.title = fromString128 (vstInfo.title);
                parameter.shortTitle = fromString128 (vstInfo.shortTitle);
                parameter.stepCount = (int) vstInfo.stepCount;
                parameter.canAutomate = (vstInfo.flags & Steinberg::Vst::ParameterInfo::kCanAutomate) != 0;
                parameter.isBypass = (vstInfo.flags & Steinberg::Vst::ParameterInfo::kIsBypass) != 0;
                parameter.isList = (vstInfo.flags & Steinberg::Vst::ParameterInfo::kIsList) != 0;
                parameters.add (parameter);
            }

            // Undone in reverse order and before either terminate(), so that neither object is
            // still connected to one that has shut down.
            if (componentPoint && controllerPoint)
            {
                controllerPoint->disconnect (componentPoint.pointer);
                componentPoint->disconnect (controllerPoint.pointer);
            }

            controller->terminate();
        }

        // Comes after the controller's terminate(), and before the wrapper drops the last step's
        // reference.
        component->terminate();
        break;
    }

    return parameters;
}

juce::Array<CvVst3Introspection::BusInfo> CvVst3Introspection::readAudioBuses (juce::AudioPluginInstance& instance)
{
    juce::Array<BusInfo> buses;
    auto* component = getComponent (instance);

    if (component == nullptr)
        return buses;

    // All inputs come before all outputs, each group in the component's own order.
    for (auto direction : { Steinberg::Vst::kInput, Steinberg::Vst::kOutput })
    {
        const auto count = component->getBusCount (Steinberg::Vst::kAudio, direction);

        for (Steinberg::int32 i = 0; i < count; ++i)
        {
            Steinberg::Vst::BusInfo info {};

            if (component->getBusInfo (Steinberg::Vst::kAudio, direction, i, info) != Steinberg::kResultOk)
                continue;

            BusInfo bus;
            bus.name = fromString128 (info.name);
            bus.isInput = direction == Steinberg::Vst::kInput;
            bus.isAuxiliary = info.busType == Steinberg::Vst::kAux;
            // Whether the plug-in wants the bus on by default, not whether it is active now.
            bus.isDefaultActive = (info.flags & Steinberg::Vst::BusInfo::kDefaultActive) != 0;
            bus.channelCount = (int) info.channelCount;
            buses.add (bus);
        }
    }

    return buses;
}

std::optional<CvVst3Introspection::ProgramInfo> CvVst3Introspection::readPrograms (juce::AudioPluginInstance& instance)
{
    // A null component and a component without IUnitInfo both end in nullopt, whereas a plug-in
    // with no program lists gives a result with zero counts.
    QueriedInterface<Steinberg::Vst::IUnitInfo> units (getComponent (instance));

    if (! units)
        return std::nullopt;

    ProgramInfo programs;
    programs.numProgramLists = (int) units->getProgramListCount();

    if (programs.numProgramLists > 0)
    {
        Steinberg::Vst::ProgramListInfo list {};

        // Only the first list is opened; further lists are merely counted.
        if (units->getProgramListInfo (0, list) == Steinberg::kResultOk)
        {
            programs.numProgramsInFirstList = (int) list.programCount;
            Steinberg::Vst::String128 name {};

            // Programs are addressed by the list's id, not its index. If the name cannot be read
            // it stays empty while the counts stand.
            if (list.programCount > 0 && units->getProgramName (list.id, 0, name) == Steinberg::kResultOk)
                programs.firstProgramName = fromString128 (name);
        }
    }

    return programs;
}

int CvVst3Introspection::readLatencySamples (juce::AudioPluginInstance& instance)
{
    QueriedInterface<Steinberg::Vst::IAudioProcessor> processor (getComponent (instance));
    return processor ? (int) processor->getLatencySamples() : -1;
}

juce::int64 CvVst3Introspection::readTailSamples (juce::AudioPluginInstance& instance)
{
    // The tail is an unsigned 32-bit count whose largest value, 4294967295, means an infinite
    // tail. The 64-bit result keeps that apart from -1, which an int would not.
    QueriedInterface<Steinberg::Vst::IAudioProcessor> processor (getComponent (instance));
    return processor ? (juce::int64) processor->getTailSamples() : -1;
}
