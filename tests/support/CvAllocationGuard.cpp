/*
 * Counts the allocations and releases that a thread's shared state records between a guard's
 * construction and its stop, and turns the recorded code addresses into readable text.
 * Construction notes where the running totals and caller lists stand; stopping keeps only what was
 * added since, so guards can nest on one thread. The lookups work separately from the counting, on
 * bare addresses.
 */
#include "tests/support/CvAllocationGuard.h"

#include <cxxabi.h>
#include <dlfcn.h>

#include <map>
#include <mutex>

CvAllocationGuard::CvAllocationGuard() noexcept
    : state (corvaneAllocationThreadState())
{
    // Only the outermost guard empties the caller lists. A nested one must leave them alone, since
    // the outer guard still has to copy its entries from them.
    if (state->armedDepth++ == 0)
    {
        state->numCallers = 0;
        state->numReleaseCallers = 0;
    }

    // The totals are not reset, so they are meaningful only as differences: 40 at the start and 43
    // at the stop gives 3.
    allocationsAtStart = state->numAllocations;
    deallocationsAtStart = state->numDeallocations;
    callersAtStart = state->numCallers;
    releaseCallersAtStart = state->numReleaseCallers;
}

CvAllocationGuard::~CvAllocationGuard()
{
    stop();
}

void CvAllocationGuard::stop() noexcept
{
    // Makes a second call harmless: the destructor after an explicit stop neither copies the
    // callers again nor lowers the depth twice.
    if (! armed)
        return;

    armed = false;
    numAllocations = state->numAllocations - allocationsAtStart;
    numDeallocations = state->numDeallocations - deallocationsAtStart;

    // With nested guards, an inner one that started at 2 callers and stops at 3 copies entry 2
    // alone, while the outer one later copies 0 to 2.
    for (int i = callersAtStart; i < state->numCallers; ++i)
        callers[(size_t) numCallers++] = state->callers[i];

    for (int i = releaseCallersAtStart; i < state->numReleaseCallers; ++i)
        releaseCallers[(size_t) numReleaseCallers++] = state->releaseCallers[i];

    --state->armedDepth;
}

juce::File CvAllocationGuard::getModuleFile (const void* codeAddress)
{
    Dl_info info {};

    if (dladdr (codeAddress, &info) == 0 || info.dli_fname == nullptr)
        return {};

    // The loader may report a relative path, which is resolved against the working directory; an
    // absolute one is kept as it is.
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (info.dli_fname));
}

juce::String CvAllocationGuard::getFunctionName (const void* codeAddress)
{
    Dl_info info {};

    if (dladdr (codeAddress, &info) == 0 || info.dli_fname == nullptr)
        return {};

    if (info.dli_sname != nullptr)
    {
        int status = 0;
        auto* demangled = abi::__cxa_demangle (info.dli_sname, nullptr, nullptr, &status);
        // Names that are not mangled C++, such as plain C functions, fail to demangle and are used
        // as they stand.
        const auto name =
            status == 0 && demangled != nullptr ? juce::String (demangled) : juce::String (info.dli_sname);
        // The demangler allocates its result with malloc, so it is released with free once the
        // string has copied it.
        std::free (demangled);
        return name;
    }

    // Plug-ins export hardly any symbols; their own symbol table knows more.
    static std::map<const void*, juce::String> resolved;
    static std::mutex resolvedLock;
    // Held while the child process runs too, so concurrent lookups wait and the same address is
    // not resolved twice.
    const std::lock_guard<std::mutex> lock (resolvedLock);

    if (const auto found = resolved.find (codeAddress); found != resolved.end())
        return found->second;

    // Subtracting the load base turns the run-time address into one relative to the module: base
    // 0x7000 and address 0x7450 give 0x450.
    const auto offset = (juce::pointer_sized_int) ((const char*) codeAddress - (const char*) info.dli_fbase);
    juce::ChildProcess addr2line;
    juce::String name;

    if (addr2line.start (juce::StringArray { "addr2line", "-f", "-C", "-e", juce::String::fromUTF8 (info.dli_fname),
                                             "0x" + juce::String::toHexString (offset) }))
    {
        // With -f the function name comes on the first line and the source position on the next,
        // so only the first is kept.
        name = addr2line.readAllProcessOutput().upToFirstOccurrenceOf ("\n", false, false).trim();

        if (name == "??")
            name.clear();
    }

    // Failures are cached as an empty name, so an unresolvable address starts the tool only once.
    resolved[codeAddress] = name;
    return name;
}

juce::String CvAllocationGuard::describeAddress (const void* codeAddress)
{
    Dl_info info {};

    if (dladdr (codeAddress, &info) == 0)
        return juce::String::toHexString ((juce::pointer_sized_int) codeAddress);

    juce::String text = info.dli_fname != nullptr ? juce::File (juce::String::fromUTF8 (info.dli_fname)).getFileName()
                                                  : juce::String ("?");
    const auto function = getFunctionName (codeAddress);
    text << " " << (function.isNotEmpty() ? function : juce::String ("(unknown function)")) << " +0x"
         << juce::String::toHexString (
                (juce::pointer_sized_int) ((const char*) codeAddress - (const char*) info.dli_fbase));
    return text;
}

juce::StringArray CvAllocationGuard::describeCallers() const
{
    juce::StringArray lines;

    for (int i = 0; i < numCallers; ++i)
        lines.add (describeAddress (callers[(size_t) i]));

    return lines;
}
