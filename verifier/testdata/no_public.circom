pragma circom 2.0.0;

// No public signal: the key has nPublic 0 and a single IC point.
template NoPublic() {
    signal input a;
    signal input b;
    signal ab;
    ab <== a * b;
}

component main = NoPublic();
