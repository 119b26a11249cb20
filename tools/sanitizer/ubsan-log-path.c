/* Preloaded into every process of an AddressSanitizer run: GCC links the
   undefined-behaviour runtime beside the address one, and that runtime then
   keeps writing its reports to standard error whatever log_path says, where
   a test or a host that captures a child's output loses them. This points
   its own report path at CORVANE_UBSAN_LOG_PATH, so each report lands in a
   file of its own as the other sanitizers' do. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>

__attribute__ ((constructor)) static void pointUbsanReportsAtTheLogFolder (void)
{
    const char* path = getenv ("CORVANE_UBSAN_LOG_PATH");

    if (path == NULL || *path == '\0')
        return;

    void* runtime = dlopen ("libubsan.so.1", RTLD_LAZY | RTLD_NOLOAD);

    if (runtime == NULL)
        return;

    void (*setReportPath) (const char*) = (void (*) (const char*)) dlsym (runtime, "__sanitizer_set_report_path");

    if (setReportPath != NULL)
        setReportPath (path);
}
