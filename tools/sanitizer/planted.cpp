// One undefined operation, run by tools/sanitize.sh before the tests to show
// that such a report reaches the report folder (and so the summary) from a
// process whose standard error nobody reads.
#include <cstdio>

int main (int argc, char**)
{
    int largest = 0x7fffffff;
    largest += argc; // signed overflow
    std::printf ("%d\n", largest);
    return 0;
}
