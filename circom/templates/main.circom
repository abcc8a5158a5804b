pragma circom 2.1.0;

// Demonstration circuit for the quarnel-circuit-runner pipeline.
//
// It takes the 18 input signals that `quarnel-circuit-runner sample-input` writes to
// input.json and checks a few cheap facts about them, so that compile, setup, witness,
// prove, verify and package-circuit can be run end to end on a real circuit.
//
// It does NOT verify the token's RS256 signature, does NOT check the claims against the
// payload and does NOT derive the address. It only demonstrates the pipeline.

// out = 1 when in is zero, else 0.
template IsZero() {
    signal input in;
    signal output out;
    signal inverse;
    inverse <-- in != 0 ? 1 / in : 0;
    out <== 1 - in * inverse;
    in * out === 0;
}

// The n low bits of in, which must fit in n bits.
template Num2Bits(n) {
    signal input in;
    signal output out[n];
    var sum = 0;
    var power = 1;
    for (var i = 0; i < n; i++) {
        out[i] <-- (in >> i) & 1;
        out[i] * (out[i] - 1) === 0;
        sum += out[i] * power;
        power += power;
    }
    sum === in;
}

// out = 1 when in[0] < in[1]; both must be below 2^n.
template LessThan(n) {
    signal input in[2];
    signal output out;
    component bits = Num2Bits(n + 1);
    bits.in <== in[0] + (1 << n) - in[1];
    out <== 1 - bits.out[n];
}

// Requires a <= b for values below 2^n.
template AssertAtMost(n) {
    signal input a;
    signal input b;
    component less = LessThan(n);
    less.in[0] <== a;
    less.in[1] <== b + 1;
    less.out === 1;
}

// values[index]; index must lie inside the array.
template Select(n) {
    signal input values[n];
    signal input index;
    signal output out;
    component isIndex[n];
    signal picked[n];
    var hits = 0;
    var sum = 0;
    for (var i = 0; i < n; i++) {
        isIndex[i] = IsZero();
        isIndex[i].in <== index - i;
        picked[i] <== isIndex[i].out * values[i];
        hits += isIndex[i].out;
        sum += picked[i];
    }
    hits === 1;
    out <== sum;
}

template Main(maxMessageLength, limbCount) {
    signal input message[maxMessageLength];
    signal input message_length;
    signal input modulus[limbCount];
    signal input signature[limbCount];
    signal input period;
    signal input nonce_l;
    signal input nonce_r;
    signal input expiry_time[1];
    signal input packed_ephemeral_pk[2];
    signal input user_rand[8];
    signal input aud_l;
    signal input aud_r;
    signal input packed_aud_value[6];
    signal input sub_l;
    signal input sub_r;
    signal input packed_authority_account[2];
    signal input salt[8];
    signal input packed_address[1];

    signal output expiry;
    signal output address;
    signal output signed_length;

    // The signing input fits the message array, and its "." separator lies inside it.
    component lengthFits = AssertAtMost(11);
    lengthFits.a <== message_length;
    lengthFits.b <== maxMessageLength;

    component periodInside = LessThan(11);
    periodInside.in[0] <== period;
    periodInside.in[1] <== message_length;
    periodInside.out === 1;

    component separator = Select(maxMessageLength);
    separator.values <== message;
    separator.index <== period;
    separator.out === 46;

    // Each claim span is ordered, and the three claims appear as aud, sub, nonce.
    component ordered[5];
    signal spans[6];
    spans[0] <== aud_l;
    spans[1] <== aud_r;
    spans[2] <== sub_l;
    spans[3] <== sub_r;
    spans[4] <== nonce_l;
    spans[5] <== nonce_r;
    for (var i = 0; i < 5; i++) {
        ordered[i] = AssertAtMost(11);
        ordered[i].a <== spans[i];
        ordered[i].b <== spans[i + 1];
    }

    expiry <== expiry_time[0];
    address <== packed_address[0];
    signed_length <== message_length;
}

component main = Main(1524, 17);
