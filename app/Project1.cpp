// Program entry of the viewer (placeholder until the window lands).
int main() { return 0; }
