pragma circom 2.0.0;

// Public signals: out, a, b, c.
template ThreeInputs() {
    signal input a;
    signal input b;
    signal input c;
    signal input d;
    signal output out;

    signal ab;
    signal dd;
    ab <== a * b;
    dd <== d * d;
    out <== ab * c + dd;
}

component main {public [a, b, c]} = ThreeInputs();
