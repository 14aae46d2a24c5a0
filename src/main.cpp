int main() { return 0; }  // the program entry point is being written
