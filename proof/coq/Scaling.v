(* SPDX-License-Identifier: BSL-1.0 *)
(* Scaling (scaled and unscaled in src/fast/beyond.h): operands of any
   magnitude are moved into the fast path's range by powers of two, the
   dividend by 2^p and the divisor by 2^s, and the parts decided for them
   moved back by 2^k, k = s - p. Two facts carry it:
   (a) every x87 operation's rounding, in its extended format (64 bits,
       subnormals down to 2^-16445), commutes with a power of two while the
       exact result is zero or in the format's normal range, scaled and not
       (by_c_scaled, by_d_scaled: quotient.h's two branches), so that each
       of its nine values scales exactly and is exact where it was;
   (b) the store (store_unscaled): where the scaled part X_s rounds to the
       double v, and v 2^k has a biased exponent within [lowest_field,
       highest_field] (the test in unscaled), the store of X = X_s 2^k
       rounds to v 2^k, with subnormals (Double.v's format); X is no tiny
       value, before rounding nor after (the x87 detects tininess after
       rounding), and it does not overflow.
   Overflow is outside Flocq's formats: that no exact result of (a) comes
   near 2^16384 is docs/verification.md's written bound on the values. *)
From Coq Require Import Reals Lra Lia.
From Flocq Require Import Core.
From Divdc3 Require Import Double Range.
Open Scope R_scope.

Notation pow2 := (bpow radix2).

(* The biased exponents that unscaled() accepts for a part moved back,
   [2, 2045]: [2^-1021, 2^1023) (check.sh reads them from beyond.h). *)
Definition lowest_field : Z := 2.
Definition highest_field : Z := 2045.

(* A power of two moves any unbounded rounding, of any precision. *)
Theorem FLX_scaled : forall p { prec_gt_0_ : Prec_gt_0 p } rnd { valid_rnd : Valid_rnd rnd } x k,
  round radix2 (FLX_exp p) rnd (x * pow2 k) = round radix2 (FLX_exp p) rnd x * pow2 k.
Proof.
  intros p P rnd valid x k.
  destruct (Req_dec x 0) as [Z|NZ].
  { subst x. rewrite Rmult_0_l, round_0, Rmult_0_l; auto with typeclass_instances. }
  unfold round, F2R, scaled_mantissa, cexp. simpl.
  rewrite (mag_mult_bpow radix2 x k NZ).
  unfold FLX_exp.
  replace (- (mag radix2 x + k - p))%Z with (- (mag radix2 x - p) + - k)%Z by lia.
  replace (mag radix2 x + k - p)%Z with ((mag radix2 x - p) + k)%Z by lia.
  rewrite !bpow_plus.
  replace (x * pow2 k * (pow2 (- (mag radix2 x - p)) * pow2 (- k)))
    with (x * pow2 (- (mag radix2 x - p)) * (pow2 k * pow2 (- k))) by ring.
  rewrite <- (bpow_plus radix2 k), Z.add_opp_diag_r. simpl. rewrite Rmult_1_r. ring.
Qed.

(* (a) The x87's extended format. *)
Definition prec_ext : Z := 64.
Definition emin_ext : Z := -16445.
Notation fexp_ext := (FLT_exp emin_ext prec_ext).
#[export] Instance prec_ext_gt_0 : Prec_gt_0 prec_ext.
Proof. unfold Prec_gt_0, prec_ext; reflexivity. Qed.

(* Zero, or within the extended format's normal range: 2^(emin + 63) =
   2^-16382 or more in magnitude. *)
Definition ext_normal x := x = 0 \/ pow2 (emin_ext + prec_ext - 1) <= Rabs x.
(* An exact result normal both as it is and moved by 2^k. *)
Definition both_normal k x := ext_normal x /\ ext_normal (x * pow2 k).

Section Extended.
Variable rnd : R -> Z.
Context { valid_rnd : Valid_rnd rnd }.
Notation o := (round radix2 fexp_ext rnd).

Theorem ext_round_scaled : forall x k, both_normal k x -> o (x * pow2 k) = o x * pow2 k.
Proof.
  intros x k [[Z|N] [Z'|N']].
  - subst x. rewrite Rmult_0_l, round_0, Rmult_0_l; auto with typeclass_instances.
  - subst x. rewrite Rmult_0_l, round_0, Rmult_0_l; auto with typeclass_instances.
  - assert (x = 0).
    { apply Rmult_eq_reg_r with (pow2 k); [rewrite Z', Rmult_0_l; reflexivity | apply Rgt_not_eq, bpow_gt_0]. }
    subst x. rewrite Rmult_0_l, round_0, Rmult_0_l; auto with typeclass_instances.
  - rewrite !round_FLT_FLX by assumption. apply FLX_scaled; auto with typeclass_instances.
Qed.

(* ... and so it is exact scaled exactly where it is exact unscaled. *)
Corollary ext_exact_scaled : forall x k, both_normal k x -> (o (x * pow2 k) = x * pow2 k <-> o x = x).
Proof.
  intros x k B. rewrite (ext_round_scaled x k B). assert (0 < pow2 k) by apply bpow_gt_0.
  split; intros E; [apply Rmult_eq_reg_r with (pow2 k); [exact E | lra] | now rewrite E].
Qed.

(* A value within [2^-W, 2^W] (or zero), moved by at most 2^K, W + K <=
   16382, is normal both ways. *)
Lemma both_normal_within : forall W K k x, (W + K <= 16382)%Z -> (Z.abs k <= K)%Z ->
  x = 0 \/ pow2 (- W) <= Rabs x -> both_normal k x.
Proof.
  intros W K k x WK Kk [Z|A]; [subst x; split; left; [reflexivity | ring]|].
  unfold both_normal, ext_normal, emin_ext, prec_ext. simpl (-16445 + 64 - 1)%Z.
  split; right.
  - apply Rle_trans with (pow2 (- W)); [apply bpow_le; lia | exact A].
  - rewrite Rabs_mult, (Rabs_pos_eq (pow2 k)) by apply bpow_ge_0.
    apply Rle_trans with (pow2 (- W) * pow2 k); [rewrite <- bpow_plus; apply bpow_le; lia|].
    apply Rmult_le_compat_r; [apply bpow_ge_0 | exact A].
Qed.

(* quotient.h's branch dividing by c, its parts before their stores. *)
Definition by_c a b c d :=
  let r := o (d / c) in let den := o (o (d * r) + c) in
  (o (o (o (b * r) + a) / den), o (o (b - o (a * r)) / den)).
(* and its mirror, dividing by d *)
Definition by_d a b c d :=
  let r := o (c / d) in let den := o (o (c * r) + d) in
  (o (o (o (a * r) + b) / den), o (o (o (b * r) - a) / den)).

(* The dividend by 2^p, the divisor by 2^s: each value scales by its own
   power (r by none, den by 2^s, the numerators by 2^p, the parts by
   2^(p - s)), where each exact result is normal both ways. *)
Theorem by_c_scaled : forall a b c d p s, c <> 0 ->
  let r := o (d / c) in let den := o (o (d * r) + c) in
  both_normal 0 (d / c) -> both_normal s (d * r) -> both_normal s (o (d * r) + c) ->
  both_normal p (b * r) -> both_normal p (o (b * r) + a) -> both_normal (p - s) (o (o (b * r) + a) / den) ->
  both_normal p (a * r) -> both_normal p (b - o (a * r)) -> both_normal (p - s) (o (b - o (a * r)) / den) ->
  by_c (a * pow2 p) (b * pow2 p) (c * pow2 s) (d * pow2 s) =
  (fst (by_c a b c d) * pow2 (p - s), snd (by_c a b c d) * pow2 (p - s)).
Proof.
  intros a b c d p s C r den H1 H2 H3 H4 H5 H6 H7 H8 H9. unfold by_c. cbv zeta. fold r den. cbn [fst snd].
  assert (0 < pow2 s) by apply bpow_gt_0. assert (0 < pow2 p) by apply bpow_gt_0.
  assert (S0 : pow2 s <> 0) by lra. assert (P0 : pow2 p <> 0) by lra.
  assert (R : o (d * pow2 s / (c * pow2 s)) = r).
  { replace (d * pow2 s / (c * pow2 s)) with (d / c * pow2 0) by (change (pow2 0) with 1; field; auto).
    rewrite ext_round_scaled by exact H1. change (pow2 0) with 1. rewrite Rmult_1_r. reflexivity. }
  rewrite R.
  assert (P : o (d * pow2 s * r) = o (d * r) * pow2 s)
    by (rewrite <- (ext_round_scaled _ _ H2); f_equal; ring).
  rewrite P.
  assert (DN : o (o (d * r) * pow2 s + c * pow2 s) = den * pow2 s)
    by (unfold den; rewrite <- (ext_round_scaled _ _ H3); f_equal; ring).
  rewrite DN.
  assert (B : o (b * pow2 p * r) = o (b * r) * pow2 p) by (rewrite <- (ext_round_scaled _ _ H4); f_equal; ring).
  assert (A : o (a * pow2 p * r) = o (a * r) * pow2 p) by (rewrite <- (ext_round_scaled _ _ H7); f_equal; ring).
  rewrite B, A.
  assert (NX : o (o (b * r) * pow2 p + a * pow2 p) = o (o (b * r) + a) * pow2 p)
    by (rewrite <- (ext_round_scaled _ _ H5); f_equal; ring).
  assert (NY : o (b * pow2 p - o (a * r) * pow2 p) = o (b - o (a * r)) * pow2 p)
    by (rewrite <- (ext_round_scaled _ _ H8); f_equal; ring).
  rewrite NX, NY.
  destruct (Req_dec den 0) as [DZ|DZ].
  { rewrite DZ, Rmult_0_l. unfold Rdiv. rewrite Rinv_0, !Rmult_0_r, round_0 by auto with typeclass_instances.
    rewrite !Rmult_0_l. reflexivity. }
  f_equal.
  - rewrite <- (ext_round_scaled _ _ H6). f_equal. unfold Zminus. rewrite bpow_plus, bpow_opp. field. auto.
  - rewrite <- (ext_round_scaled _ _ H9). f_equal. unfold Zminus. rewrite bpow_plus, bpow_opp. field. auto.
Qed.
(* The mirror, dividing by d. *)
Theorem by_d_scaled : forall a b c d p s, d <> 0 ->
  let r := o (c / d) in let den := o (o (c * r) + d) in
  both_normal 0 (c / d) -> both_normal s (c * r) -> both_normal s (o (c * r) + d) ->
  both_normal p (a * r) -> both_normal p (o (a * r) + b) -> both_normal (p - s) (o (o (a * r) + b) / den) ->
  both_normal p (b * r) -> both_normal p (o (b * r) - a) -> both_normal (p - s) (o (o (b * r) - a) / den) ->
  by_d (a * pow2 p) (b * pow2 p) (c * pow2 s) (d * pow2 s) =
  (fst (by_d a b c d) * pow2 (p - s), snd (by_d a b c d) * pow2 (p - s)).
Proof.
  intros a b c d p s C r den H1 H2 H3 H4 H5 H6 H7 H8 H9. unfold by_d. cbv zeta. fold r den. cbn [fst snd].
  assert (0 < pow2 s) by apply bpow_gt_0. assert (0 < pow2 p) by apply bpow_gt_0.
  assert (S0 : pow2 s <> 0) by lra. assert (P0 : pow2 p <> 0) by lra.
  assert (R : o (c * pow2 s / (d * pow2 s)) = r).
  { replace (c * pow2 s / (d * pow2 s)) with (c / d * pow2 0) by (change (pow2 0) with 1; field; auto).
    rewrite ext_round_scaled by exact H1. change (pow2 0) with 1. rewrite Rmult_1_r. reflexivity. }
  rewrite R.
  assert (P : o (c * pow2 s * r) = o (c * r) * pow2 s)
    by (rewrite <- (ext_round_scaled _ _ H2); f_equal; ring).
  rewrite P.
  assert (DN : o (o (c * r) * pow2 s + d * pow2 s) = den * pow2 s)
    by (unfold den; rewrite <- (ext_round_scaled _ _ H3); f_equal; ring).
  rewrite DN.
  assert (A : o (a * pow2 p * r) = o (a * r) * pow2 p) by (rewrite <- (ext_round_scaled _ _ H4); f_equal; ring).
  assert (B : o (b * pow2 p * r) = o (b * r) * pow2 p) by (rewrite <- (ext_round_scaled _ _ H7); f_equal; ring).
  rewrite B, A.
  assert (NX : o (o (a * r) * pow2 p + b * pow2 p) = o (o (a * r) + b) * pow2 p)
    by (rewrite <- (ext_round_scaled _ _ H5); f_equal; ring).
  assert (NY : o (o (b * r) * pow2 p - a * pow2 p) = o (o (b * r) - a) * pow2 p)
    by (rewrite <- (ext_round_scaled _ _ H8); f_equal; ring).
  rewrite NX, NY.
  destruct (Req_dec den 0) as [DZ|DZ].
  { rewrite DZ, Rmult_0_l. unfold Rdiv. rewrite Rinv_0, !Rmult_0_r, round_0 by auto with typeclass_instances.
    rewrite !Rmult_0_l. reflexivity. }
  f_equal.
  - rewrite <- (ext_round_scaled _ _ H6). f_equal. unfold Zminus. rewrite bpow_plus, bpow_opp. field. auto.
  - rewrite <- (ext_round_scaled _ _ H9). f_equal. unfold Zminus. rewrite bpow_plus, bpow_opp. field. auto.
Qed.
End Extended.

(* (b) The store. v = round53(X_s), the double the scaled part's decision
   gives (with subnormals too, as the decided scaled part is no tiny one:
   Magnitudes.v, Range.v), and v 2^k a double of biased exponent within
   [lowest_field, highest_field]: mag (v 2^k) + 1022 is that field for a
   normal double. Then the store of X = X_s 2^k, in Double.v's format with
   subnormals, is v 2^k; X is no tiny value before rounding, nor is its
   rounding with unbounded exponent (the x87's tininess, after rounding);
   and that rounding, a 53-bit number below 2^1024, is at most the largest
   double: no overflow. *)
Section Store.
Variable rnd : R -> Z.
Context { valid_rnd : Valid_rnd rnd }.
Notation o53 := (round radix2 fexp_x rnd).

Theorem store_unscaled : forall Xs k, let v := o53 Xs in v <> 0 ->
  (lowest_field <= mag radix2 (v * pow2 k) + 1022 <= highest_field)%Z ->
  rd rnd (Xs * pow2 k) = v * pow2 k
  /\ pow2 (-1022) <= Rabs (Xs * pow2 k) /\ pow2 (-1022) < Rabs (o53 (Xs * pow2 k))
  /\ Rabs (o53 (Xs * pow2 k)) < pow2 1024.
Proof.
  intros Xs k v NZ [L H].
  assert (VK : v * pow2 k <> 0) by (apply Rmult_integral_contrapositive_currified; [exact NZ | apply Rgt_not_eq, bpow_gt_0]).
  destruct (mag radix2 (v * pow2 k)) as [e E]. simpl in L, H. specialize (E VK).
  unfold lowest_field, highest_field in L, H.
  assert (O : o53 (Xs * pow2 k) = v * pow2 k) by (apply (scaled rnd)).
  assert (Lo : pow2 (-1021) <= Rabs (v * pow2 k))
    by (apply Rle_trans with (pow2 (e - 1)); [apply bpow_le; lia | apply E]).
  assert (Hi : Rabs (v * pow2 k) < pow2 1024)
    by (apply Rlt_le_trans with (pow2 e); [apply E | apply bpow_le; lia]).
  assert (X : pow2 (-1022) <= Rabs (Xs * pow2 k)).
  { destruct (Rle_or_lt (pow2 (-1022)) (Rabs (Xs * pow2 k))) as [A|A]; [exact A|exfalso].
    assert (F : generic_format radix2 fexp_x (pow2 (-1022))) by (apply generic_format_bpow'; auto with typeclass_instances;
      unfold FLX_exp, prec; lia).
    assert (Rabs (o53 (Xs * pow2 k)) <= pow2 (-1022)).
    { apply Rabs_le. apply Rabs_def2 in A. destruct A as [A1 A2]. split.
      - rewrite <- (round_generic radix2 fexp_x rnd (- pow2 (-1022))) by now apply generic_format_opp.
        apply round_le; auto with typeclass_instances; lra.
      - rewrite <- (round_generic radix2 fexp_x rnd (pow2 (-1022)) F).
        apply round_le; auto with typeclass_instances; lra. }
    rewrite O in H0. assert (pow2 (-1022) < pow2 (-1021)) by (apply bpow_lt; lia). lra. }
  split; [|split; [exact X|]].
  - unfold Double.rd. rewrite round_FLT_FLX; [exact O|]. unfold emin, prec. simpl (-1074 + 53 - 1)%Z. exact X.
  - rewrite O. split; [|exact Hi]. apply Rlt_le_trans with (pow2 (-1021)); [apply bpow_lt; lia | exact Lo].
Qed.
End Store.
