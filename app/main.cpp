// The program's entry point: the only place that builds the real terminal, printer and clock.
// Until the screens exist it opens nothing and ends at once.
int main() { return 0; }
