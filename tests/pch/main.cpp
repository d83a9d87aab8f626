// Builds the precompiled header every test reuses (tests/CMakeLists.txt); never run.
int main()
{
    return 0;
}
