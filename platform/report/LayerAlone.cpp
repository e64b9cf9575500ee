// Linked with one layer of the report engine whole: that the link succeeds shows the layer
// needs nothing above it.
int main() {
    return 0;
}
