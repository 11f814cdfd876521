// Linked with one floor's whole archive: the link, not the run, is the test.
int main()
{
    return 0;
}
