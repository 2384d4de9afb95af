// Returns zero; it reads and changes no state.
int vmGpPlaceholder() { return 0; }
