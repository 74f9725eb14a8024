(* SPDX-License-Identifier: BSL-1.0 *)
(* A product's error is a double, in every rounding mode, for operands in
   the fast path's range: so fma(a, b, -ab) gives it exactly (product in
   src/fast/fast.h), and p + e = ab. Gappa cannot show this itself. *)
From Coq Require Import Reals Lra Lia.
From Flocq Require Import Core Mult_error.
From Divdc3 Require Import Double.

Open Scope R_scope.

Section Products.
Variable rnd : R -> Z.
Context { valid_rnd : Valid_rnd rnd }.

(* Above 2^(emin + 2 prec - 1) = 2^-969 the error of a rounded product is
   a double (Flocq's mult_error_FLT); a product of two operands of at least
   2^lowest = 2^-64 lies far above that. *)
Lemma product_error_double :
  forall a b, double a -> double b ->
  bpow radix2 lowest <= Rabs a -> bpow radix2 lowest <= Rabs b ->
  double (rd rnd (a * b) - a * b).
Proof.
  intros a b Ha Hb Ra Rb.
  apply mult_error_FLT; auto with typeclass_instances.
  intros _. rewrite Rabs_mult.
  apply Rle_trans with (bpow radix2 lowest * bpow radix2 lowest).
  - rewrite <- bpow_plus. apply bpow_le. unfold emin, prec, lowest. lia.
  - apply Rmult_le_compat; auto using bpow_ge_0.
Qed.

(* fma(a, b, -p), rounded once, in any mode, is exactly ab - p. *)
Theorem fma_product_error :
  forall a b, double a -> double b ->
  bpow radix2 lowest <= Rabs a -> bpow radix2 lowest <= Rabs b ->
  let p := rd rnd (a * b) in
  rd rnd (a * b - p) = a * b - p.
Proof.
  intros a b Ha Hb Ra Rb p.
  apply round_generic; auto with typeclass_instances.
  replace (a * b - p) with (- (p - a * b)) by ring.
  apply generic_format_opp. now apply product_error_double.
Qed.

(* A zero operand (a dividend part, src/fast/beyond.h): the product and
   its error are zeros, and fma(0, b, -p) is exact too. *)
Theorem fma_product_error_zero :
  forall b, let p := rd rnd (0 * b) in p = 0 /\ rd rnd (0 * b - p) = 0 * b - p.
Proof.
  intros b p.
  assert (P : p = 0) by (unfold p, rd; rewrite Rmult_0_l; apply round_0; auto with typeclass_instances).
  split; [exact P|]. rewrite P, Rmult_0_l, Rminus_0_r. unfold rd. apply round_0; auto with typeclass_instances.
Qed.
End Products.
