pragma circom 2.0.0;

// The smallest useful Groth16 circuit: one product, one public input, one output.
template Multiplier() {
    signal input a;
    signal input b;
    signal output c;
    c <== a * b;
}

component main {public [a]} = Multiplier();
