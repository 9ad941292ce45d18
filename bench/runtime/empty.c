/* Empty program: the time Wine needs to start a C program. */
int main(void) { return 0; }
