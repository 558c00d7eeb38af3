// Placeholder entry routine until the application shell is written.
int main() { return 0; }
