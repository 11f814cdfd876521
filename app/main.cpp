#include <cstdio>

int main()
{
    std::puts("Critora: the review store and page writers are built; the windows are not yet.");
    return 0;
}
